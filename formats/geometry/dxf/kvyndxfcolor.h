// KVynDxfColor: the DXF colour numbers (1 to 255) and their colours, both
// ways. The reader turns a colour number into a material's diffuse colour;
// the writer turns a material's diffuse colour back into the nearest number.
#pragma once

#include "attributes/kvyncolor.h"

namespace vynsdk_400 {

class KVynDxfColor {
public:
    // Sets red, green and blue of pColor for the numbers 1 to 255; any other
    // number (0, 256 "by layer", negatives) leaves pColor, alpha included,
    // unchanged.
    static void TranslateColor(int pColorNumber, KVynColor& pColor);

    // The colour number nearest to the colour's red, green and blue (alpha
    // ignored); always within 1 to 255.
    static int GetACIFromVYNColor(KVynColor pColor);

    // Whether a number names a colour of the table.
    static bool IsTableColor(int pColorNumber) { return pColorNumber >= 1 && pColorNumber <= 255; }
};

}  // namespace vynsdk_400
