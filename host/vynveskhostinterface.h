// What the plug-in relies on of the host's numbers, and the one way a text
// known only at run time enters a command of the host command language.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

// Status codes of the host's calls.
enum EVynVeskStatus : int32_t {
    kVynVeskSuccess = 0,
    kVynVeskFailure = 1,
    kVynVeskInvalidParameter = 3,  // e.g. an attribute name already taken
    kVynVeskNotFound = 7
};

// Function-set type numbers the plug-in tells node kinds by.
enum EVynVeskFnType : int32_t {
    kVynVeskFnDagWalkFilter = 106,
    kVynVeskFnTransform = 109,
    kVynVeskFnLookAt = 111,
    kVynVeskFnJoint = 120,
    kVynVeskFnCamera = 242,
    kVynVeskFnClusterHandle = 243,
    kVynVeskFnNullLikeShape = 272,  // exported as a null
    kVynVeskFnNurbsSurface = 285,
    kVynVeskFnNurbsSurfaceKind = 286,
    kVynVeskFnMesh = 287,
    kVynVeskFnLight = 293,
    kVynVeskFnLightWithoutValues = 294,
    kVynVeskFnPointLikeLight = 296,  // read through the point-light set
    kVynVeskFnDirectionalLight = 299,
    kVynVeskFnPointLight = 300,
    kVynVeskFnSpotLight = 301,
    kVynVeskFnBlendShape = 327,
    kVynVeskFnClusterDeformer = 335,
    kVynVeskFnClusterDeformerKind = 336,
    kVynVeskFnSet = 450,
    kVynVeskFnFileTexture = 479,
    kVynVeskFnComponentFilter = 514,
    kVynVeskFnDoubleIndexedComponent = 521,  // surface control points
    kVynVeskFnSingleIndexedComponent = 533,  // mesh vertices
    kVynVeskFnSkinCluster = 660,
    kVynVeskFnSmoothFacet = 671,
    kVynVeskFnWrapDeformer = 708,
    kVynVeskFnLayeredTexture = 761,
    kVynVeskFnPointLikeLightKind = 853  // read through the point-light set
};

// The host's linear unit codes.
enum EVynVeskDistanceUnit : int32_t {
    kVynVeskInches = 1,
    kVynVeskFeet = 2,
    kVynVeskYards = 3,
    kVynVeskMiles = 4,
    kVynVeskMillimeters = 5,
    kVynVeskCentimeters = 6,
    kVynVeskKilometers = 7,
    kVynVeskMeters = 8
};

// The host's time unit code of seconds, the unit of key times.
int32_t const kVynVeskSeconds = 3;

// The text as one double-quoted literal of the command language, quotes
// included: "\" doubled, '"' escaped, a raw line feed or tab written as
// "\n" or "\t", every other control byte (and DEL) dropped. Read back, the
// literal is exactly the text less the dropped bytes, and nothing in it
// ends the literal, the command, or runs anything. Null gives "".
KString QuoteForCommand(char const* pText);

}  // namespace vynsdk_400
