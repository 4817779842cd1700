/*
 * Ties the plug-in's own numbers to the host's at compile time, and writes run-time text as a
 * quoted command literal. The assertions cost nothing at run time: host headers whose numbers
 * differ stop the build. QuoteForCommand walks its text once, byte by byte, and keeps no state
 * between calls.
 */
#include "host/vynveskhostinterface.h"

#include "vesk/mfn.h"
#include "vesk/mstatus.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

// The numbers are the host's: where its API names them, they agree.
namespace {
// Takes both sides as int, so that enumerators of two different enum types are compared as plain
// numbers without a cast at each use.
constexpr bool Same(int pOurs, int pHosts) { return pOurs == pHosts; }
}  // namespace

static_assert(Same(kVynVeskSuccess, MStatus::kSuccess) && Same(kVynVeskFailure, MStatus::kFailure) &&
                  Same(kVynVeskInvalidParameter, MStatus::kInvalidParameter) && Same(kVynVeskNotFound, MStatus::kNotFound),
              "status codes");
// Compares the listed kinds only; others in the header, such as kVynVeskFnNullLikeShape and
// kVynVeskFnFileTexture, are plain numbers that the build does not check.
static_assert(Same(kVynVeskFnDagWalkFilter, MFn::kDagNode) && Same(kVynVeskFnTransform, MFn::kTransform) &&
                  Same(kVynVeskFnLookAt, MFn::kLookAt) && Same(kVynVeskFnJoint, MFn::kJoint) &&
                  Same(kVynVeskFnCamera, MFn::kCamera) && Same(kVynVeskFnClusterHandle, MFn::kClusterHandle) &&
                  Same(kVynVeskFnNurbsSurface, MFn::kNurbsSurface) && Same(kVynVeskFnNurbsSurfaceKind, MFn::kNurbsSurfaceGeom) &&
                  Same(kVynVeskFnMesh, MFn::kMesh) && Same(kVynVeskFnLight, MFn::kLight) &&
                  Same(kVynVeskFnLightWithoutValues, MFn::kAmbientLight) &&
                  Same(kVynVeskFnPointLikeLight, MFn::kNonAmbientLight) &&
                  Same(kVynVeskFnDirectionalLight, MFn::kDirectionalLight) && Same(kVynVeskFnPointLight, MFn::kPointLight) &&
                  Same(kVynVeskFnSpotLight, MFn::kSpotLight) && Same(kVynVeskFnBlendShape, MFn::kBlendShape) &&
                  Same(kVynVeskFnSet, MFn::kSet) && Same(kVynVeskFnDoubleIndexedComponent, MFn::kDoubleIndexedComponent) &&
                  Same(kVynVeskFnSingleIndexedComponent, MFn::kSingleIndexedComponent) &&
                  Same(kVynVeskFnSkinCluster, MFn::kSkinCluster) && Same(kVynVeskFnSmoothFacet, MFn::kSmoothFacet) &&
                  Same(kVynVeskFnWrapDeformer, MFn::kWrapDeformer),
              "function-set type numbers");
static_assert(Same(kVynVeskInches, MDistance::kInches) && Same(kVynVeskFeet, MDistance::kFeet) &&
                  Same(kVynVeskYards, MDistance::kYards) && Same(kVynVeskMiles, MDistance::kMiles) &&
                  Same(kVynVeskMillimeters, MDistance::kMillimeters) && Same(kVynVeskCentimeters, MDistance::kCentimeters) &&
                  Same(kVynVeskKilometers, MDistance::kKilometers) && Same(kVynVeskMeters, MDistance::kMeters) &&
                  Same(kVynVeskSeconds, MTime::kSeconds),
              "unit codes");

// The text a"b\c comes out as "a\"b\\c": five bytes in, nine out, counting the outer quotes.
KString QuoteForCommand(char const* pText) {
    KString lQuoted("\"");
    for (char const* lAt = pText ? pText : ""; *lAt; ++lAt) {
        unsigned char const lByte = static_cast<unsigned char>(*lAt);
        switch (lByte) {
            // Without the doubling, a text ending in a backslash would escape the closing quote
            // and run on into the rest of the command.
            case '\\': lQuoted += "\\\\"; break;
            case '"': lQuoted += "\\\""; break;
            case '\n': lQuoted += "\\n"; break;
            case '\t': lQuoted += "\\t"; break;
            default:
                // Bytes from 0x80 up pass unchanged, so UTF-8 text stays whole; the unsigned type
                // keeps them from comparing as negative.
                if (lByte >= 0x20 && lByte != 0x7F) lQuoted += *lAt;
                break;
        }
    }
    lQuoted += '"';
    return lQuoted;
}

}  // namespace vynsdk_400
