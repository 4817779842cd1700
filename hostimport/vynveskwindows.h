// The import, export and batch windows: each built as a list of host
// command texts run in order, and the names of the controls that the
// commands read back. Each window has control names of its own, so the
// three can stand at once in a host whose control names are unique.
#pragma once

#include "kernel/strings/kstring.h"
#include "kernel/strings/kstringlist.h"
#include "vesk/mstatus.h"

namespace vynsdk_400 {

class KVynImporter;
class VynVeskUserParams;

namespace VynVeskWindows {

// Windows.
extern char const kImportWindow[];
extern char const kExportWindow[];
extern char const kBatchWindow[];

// Import window controls.
extern char const kImportStatus[];
extern char const kTakeList[];
extern char const kImportExclusiveMerge[];
extern char const kImportAddToNewScene[];
extern char const kImportMerge[];
extern char const kImportForceWeightNormalize[];
extern char const kImportDeformingNullToJoint[];
extern char const kImportReplaceNullByPivots[];
extern char const kImportHardEdges[];
extern char const kImportProtectDrivenKeys[];
extern char const kImportFrameRate[];

// Export window controls.
extern char const kExportApplyConstantKeyReducer[];
extern char const kExportFrameRate[];
extern char const kExportHardEdges[];
extern char const kExportEmbedTextures[];
extern char const kExportConvertToTif[];

// Batch window controls.
extern char const kBatchImportUI[];
extern char const kBatchExclusiveMerge[];
extern char const kBatchAddToNewScene[];
extern char const kBatchMerge[];
extern char const kBatchExportUI[];
extern char const kBatchApplyConstantKeyReducer[];
extern char const kBatchFrameRate[];

// The file name as shown: whole up to 48 characters, else its first 3,
// "..." and its last 42; ready to stand inside a literal.
KString ShownName(char const* pFileName);
// «VALUE» of a check box: "-v true " or "-v false ".
char const* CheckValue(bool pOn);
// «RATE»: narrowed to single precision, "%f".
KString RateText(double pRate);

// The texts of each window, in the order they run. The import window reads
// the takes and the file version from the importer; the batch window's
// texts follow its deletion of an earlier one.
void ImportWindowTexts(KStringList& pTexts, char const* pFileName, KVynImporter& pImporter, VynVeskUserParams& pParams);
void ExportWindowTexts(KStringList& pTexts, char const* pFileName, VynVeskUserParams& pParams);
void BatchWindowTexts(KStringList& pTexts, VynVeskUserParams& pParams);

// Runs the texts, display as given, undo off; outcomes are not looked at.
// False when any text failed (all are run).
bool RunTexts(KStringList const& pTexts, bool pDisplay);

// Answers of the controls, for the read-back; false when the host refused
// the query.
bool QueryInt(char const* pQuery, int& pValue);
bool QueryDouble(char const* pQuery, double& pValue);
// The import mode the three radio buttons show.
bool QueryImportMode(char const* pExclusiveMerge, char const* pAddToNewScene, int& pMode);

}  // namespace VynVeskWindows

}  // namespace vynsdk_400
