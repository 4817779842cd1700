#include "attributes/kvynnurb.h"

namespace vynsdk_400 {

KVynNurb::KVynNurb(KVynSdkManager& pManager) : KVynGeometry(pManager) {}

KVynNurb::~KVynNurb() {}

KVynNurb& KVynNurb::operator=(KVynNurb& pSource) {
    KVynGeometry::operator=(pSource);
    return *this;
}

}  // namespace vynsdk_400
