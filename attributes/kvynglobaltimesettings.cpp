/*
 * Stores time display settings and owns a list of heap-allocated time markers, with the index of
 * the current one or -1 for none. The mode and protocol getters resolve a "use the global value"
 * setting at each read. Removing the markers also resets the current index, so reset, destruction
 * and assignment all go through that one method.
 */
#include "attributes/kvynglobaltimesettings.h"

namespace vynsdk_400 {

namespace {
char const* const kTimeSettingsErrorTexts[KVynGlobalTimeSettings::eErrorCount] = {"Index out of range."};
}

KVynGlobalTimeSettings::KVynGlobalTimeSettings()
    : mTimeMode(6), mTimeProtocol(1), mSnapOnFrameMode(eNoSnap), mCurrentTimeMarker(-1),
      mError(kTimeSettingsErrorTexts, eErrorCount) {
    RestoreDefaultSettings();
}

// The vector holds raw pointers, so the markers have to be deleted explicitly.
KVynGlobalTimeSettings::~KVynGlobalTimeSettings() { RemoveAllTimeMarkers(); }

void KVynGlobalTimeSettings::RestoreDefaultSettings() {
    mTimeMode = 6;
    mTimeProtocol = 1;
    mSnapOnFrameMode = eNoSnap;
    RemoveAllTimeMarkers();
}

// The stored 0 is left in place, so a later change of the global mode shows at the next call; the
// result is never 0.
KTime::ETimeMode KVynGlobalTimeSettings::GetTimeMode() const {
    if (mTimeMode != 0) return mTimeMode;
    KTime::ETimeMode const lGlobal = KTime::GetGlobalTimeMode();
    return lGlobal != 0 ? lGlobal : 6;
}

KTime::ETimeProtocol KVynGlobalTimeSettings::GetTimeProtocol() const {
    if (mTimeProtocol != 2) return mTimeProtocol;
    KTime::ETimeProtocol const lGlobal = KTime::GetGlobalTimeProtocol();
    return lGlobal != 2 ? lGlobal : 1;
}

void KVynGlobalTimeSettings::AddTimeMarker(KVynTimeMarker pMarker) { mTimeMarkers.push_back(new KVynTimeMarker(pMarker)); }

KVynGlobalTimeSettings::KVynTimeMarker* KVynGlobalTimeSettings::GetTimeMarker(int pIndex) {
    if (pIndex < 0 || pIndex >= GetTimeMarkerCount()) {
        mError.SetLastErrorID(eIndexOutOfRange);
        return nullptr;
    }
    // Each marker is its own allocation, so this pointer survives further additions and ends only
    // when the markers are removed.
    return mTimeMarkers[static_cast<size_t>(pIndex)];
}

// A refused index leaves the current marker as it was. Since -1 is refused too, this method cannot
// clear the selection.
bool KVynGlobalTimeSettings::SetCurrentTimeMarker(int pIndex) {
    if (pIndex < 0 || pIndex >= GetTimeMarkerCount()) {
        mError.SetLastErrorID(eIndexOutOfRange);
        return false;
    }
    mCurrentTimeMarker = pIndex;
    return true;
}

void KVynGlobalTimeSettings::RemoveAllTimeMarkers() {
    while (!mTimeMarkers.empty()) {
        delete mTimeMarkers.back();
        mTimeMarkers.pop_back();
    }
    mCurrentTimeMarker = -1;
}

KVynGlobalTimeSettings& KVynGlobalTimeSettings::operator=(KVynGlobalTimeSettings const& pOther) {
    if (&pOther == this) return *this;
    // The raw fields are copied, not the getters' results, so a setting that follows the global
    // value still does so in the copy.
    mTimeMode = pOther.mTimeMode;
    mTimeProtocol = pOther.mTimeProtocol;
    mSnapOnFrameMode = pOther.mSnapOnFrameMode;
    RemoveAllTimeMarkers();
    for (KVynTimeMarker* lMarker : pOther.mTimeMarkers) mTimeMarkers.push_back(new KVynTimeMarker(*lMarker));
    // This must come after RemoveAllTimeMarkers, which sets the index to -1. The copied list has
    // the same length and order, so the index fits.
    mCurrentTimeMarker = pOther.mCurrentTimeMarker;
    return *this;
}

}  // namespace vynsdk_400
