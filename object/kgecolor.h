// Colour records of the property model: four doubles each, laid out like
// KgeTVector so a colour value fills one four-double buffer.
#pragma once

struct KgeRGBVector {
    double mRed, mGreen, mBlue, mAlpha;  // mAlpha: the fourth member, unused by RGB properties
};

struct KgeRGBAVector {
    double mRed, mGreen, mBlue, mAlpha;
};
