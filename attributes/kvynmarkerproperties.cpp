/*
 * Publishes five marker settings as named properties, each bound to a getter and setter of the
 * same object, so access by property and by method reaches the same field. The constructor gives
 * the fields their values first, then lists each property and sets its type and info.
 */
#include "attributes/kvynmarkerproperties.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynMarkerProperties, KObject, "KVynMarkerProperties", -1)

namespace {
// Indexed by ELook value, so the order must follow the enumeration, and the bound 4 in
// LookAsString must follow the number of texts.
char const* const kLookTexts[] = {"Cube", "Hard Cross", "Light Cross", "Sphere"};
}

KVynMarkerProperties::KVynMarkerProperties()
    : mLook(KVynMarkerTypes::eCube), mSize(0.0), mColor{0.0, 0.0, 0.0, 1.0}, mShowLabel(false) {
    mIKPivot.x = mIKPivot.y = mIKPivot.z = 0.0;
    mIKPivot.w = 1.0;
    // An enumeration gets its type once its info is in place.
    PropertyAddToList(&Look);
    Look.SetPropertyType(kPropertyTypeUnknown);
    Look.SetPropertyInfo("Look", this, &KVynMarkerProperties::LookGet, &KVynMarkerProperties::LookSet);
    Look.SetPropertyType(kPropertyTypeEnum);
    Look.SetAsStringFunc(static_cast<KPropertyInfo::AsStringFunction>(&KVynMarkerProperties::LookAsString));
    PropertyAddToList(&Size);
    Size.SetPropertyType(KPropertyTypeCodeOf<double>());
    Size.SetPropertyInfo("Size", this, &KVynMarkerProperties::SizeGet, &KVynMarkerProperties::SizeSet);
    PropertyAddToList(&Color);
    Color.SetPropertyType(KPropertyTypeCodeOf<KgeRGBVector>());
    Color.SetPropertyInfo("Color", this, &KVynMarkerProperties::ColorGet, &KVynMarkerProperties::ColorSet);
    PropertyAddToList(&ShowLabel);
    ShowLabel.SetPropertyType(KPropertyTypeCodeOf<bool>());
    ShowLabel.SetPropertyInfo("ShowLabel", this, &KVynMarkerProperties::ShowLabelGet,
                              &KVynMarkerProperties::ShowLabelSet);
    PropertyAddToList(&IKPivot);
    IKPivot.SetPropertyType(KPropertyTypeCodeOf<KgeTVector>());
    IKPivot.SetPropertyInfo("IKPivot", this, &KVynMarkerProperties::IKPivotGet, &KVynMarkerProperties::IKPivotSet);
}

KVynMarkerProperties::~KVynMarkerProperties() {}

// The range test comes before the lookup: 2 gives "Light Cross", while -1 and 4 give null.
char const* KVynMarkerProperties::LookAsString(int pValue) {
    return pValue >= 0 && pValue < 4 ? kLookTexts[pValue] : nullptr;
}

}  // namespace vynsdk_400
