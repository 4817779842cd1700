// KVynFileDravelonMov: a MOV column file, one row of numbers per frame: the
// time in seconds, then three columns per channel group of each node. No
// header, no comments; blank lines are skipped.
#pragma once

#include "formats/motion/common/kvynmotiontextfile.h"

namespace vynsdk_400 {

class KVynFileDravelonMov : public KVynMotionTextFile {
public:
    KVynFileDravelonMov();
    ~KVynFileDravelonMov() override;

    // Rows from the first line; false (count untouched) when there is none.
    bool GetRowCount(int& pCount);
    // The numbers of the first row; true only when nothing else is on it.
    bool GetColumnCount(int& pCount);
    // The first row with pFirst, else the next; false when there is none.
    // Up to pCount numbers, stopping at the first word that is not one; the
    // rest of pItems is set to 0. pRead, when given, gets the numbers read.
    bool ReadRow(double* pItems, int pCount, bool pFirst, int* pRead = nullptr);

    void PrintTime(double pSeconds);
    void PrintGroup(double pX, double pY, double pZ);
    void PrintRowEnd();
};

}  // namespace vynsdk_400
