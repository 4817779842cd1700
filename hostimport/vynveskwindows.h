// The import, export and batch windows: each built as a list of host
// command texts run in order, and the names of the controls that the
// commands read back.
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

// Controls. The three windows use the host's names for them, which scripts
// written for the host's windows rely on; as those names are shared, the
// plug-in shows one of its windows at a time (DeleteWindows).
extern char const kColumnLayout[];
extern char const kStatus[];
extern char const kProgressMeter[];
extern char const kButton[];
extern char const kCancelButton[];
extern char const kTakeList[];
// The import mode's radio buttons and their collection: host variables
// holding the names the host gave them.
extern char const kExclusiveMerge[];
extern char const kAddToNewScene[];
extern char const kMerge[];
extern char const kModeCollection[];
extern char const kForceWeightNormalize[];
extern char const kDeformingNullToJoint[];
extern char const kReplaceNullByPivots[];
// The import window's hard-edge box carries the export window's name.
extern char const kHardEdges[];
extern char const kProtectDrivenKeys[];
extern char const kFrameRate[];
extern char const kApplyConstantKeyReducer[];
extern char const kEmbedTextures[];
extern char const kConvertToTif[];
extern char const kImportUI[];
extern char const kExportUI[];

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

// Deletes those of the three windows that exist, display as given, so that
// a window about to be built finds its control names free.
void DeleteWindows(bool pDisplay);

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
