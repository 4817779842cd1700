// The commands the plug-in registers, in the order it registers them.
#pragma once

namespace vyntest {

// One row per command name, shared by tests so that a rename or reordering is entered once.
// Position matters as well as spelling: the registration test compares row i with the name in
// GetVynVeskCommand(i), so a new command must take the same place here as in the plug-in's table.
// The same test spells out the count of 26, and 27 registrations once the translator is added, so
// those numbers change together with the rows. It then walks the rows to check that each command
// exists after loading and is gone after unloading.
inline char const* const kPluginCommands[] = {"VYNImport",
                                              "VYNExport",
                                              "VYNBatchDialog",
                                              "VYNSetUserParams",
                                              "VYNImportShowUI",
                                              "VYNImportMode",
                                              "VYNImportMerge",
                                              "VYNImportMergeAnimationOnly",
                                              "VYNImportMergeBackNullPivots",
                                              "VYNImportConvertDeformingNullsToJoint",
                                              "VYNImportHardEdges",
                                              "VYNImportProtectDrivenKeys",
                                              "VYNExportShowUI",
                                              "VYNExportApplyConstantKeyReducer",
                                              "VYNExportReplacePivotsByNulls",
                                              "VYNResamplingRate",
                                              "VYNExportEmbeddedTextures",
                                              "VYNExportConvert2Tif",
                                              "VYNExportHardEdges",
                                              "VYNRead",
                                              "VYNGetTakeCount",
                                              "VYNGetTakeIndex",
                                              "VYNGetTakeName",
                                              "VYNGetTakeComment",
                                              "VYNGetTakeLocalTimeSpan",
                                              "VYNGetTakeReferenceTimeSpan"};

}  // namespace vyntest
