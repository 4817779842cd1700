/*
 * Reads and prints rows of numbers over the line cursor of the base text file. Both counting
 * methods start again from the first line and move the cursor, so a caller reading rows afterwards
 * must pass pFirst for the first one.
 */
#include "formats/motion/mov/kvynfiledravelonmov.h"

#include <climits>

namespace vynsdk_400 {

KVynFileDravelonMov::KVynFileDravelonMov() : KVynMotionTextFile("MOV") {}

KVynFileDravelonMov::~KVynFileDravelonMov() {}

bool KVynFileDravelonMov::GetRowCount(int& pCount) {
    if (!FirstLine()) return false;
    int lCount = 1;
    while (lCount < INT_MAX && NextLine()) ++lCount;
    pCount = lCount;
    return true;
}

bool KVynFileDravelonMov::GetColumnCount(int& pCount) {
    if (!FirstLine()) return false;
    int lCount = 0;
    double lValue = 0.0;
    while (lCount < INT_MAX && GetDouble(lValue, 1.0)) ++lCount;
    char lNext = 0;
    if (PeakChar(lNext)) return false;
    pCount = lCount;
    return true;
}

bool KVynFileDravelonMov::ReadRow(double* pItems, int pCount, bool pFirst, int* pRead) {
    if (!(pFirst ? FirstLine() : NextLine())) return false;
    int i = 0;
    while (i < pCount && GetKeyValue(pItems[i])) ++i;
    if (pRead) *pRead = i;
    // Clears what a short row left unread: with three numbers found and pCount 7, items 3 to 6
    // become 0.
    for (; i < pCount; ++i) pItems[i] = 0.0;
    return true;
}

void KVynFileDravelonMov::PrintTime(double pSeconds) { Print(0, "%g\t", pSeconds); }

void KVynFileDravelonMov::PrintGroup(double pX, double pY, double pZ) { Print(0, "%g\t%g\t%g\t", pX, pY, pZ); }

void KVynFileDravelonMov::PrintRowEnd() { Print(0, "\n"); }

}  // namespace vynsdk_400
