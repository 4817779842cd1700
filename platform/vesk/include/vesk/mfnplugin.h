// Plug-in registration. A loaded plug-in exports, with C++ linkage at
// global scope,
//     MStatus initializePlugin(MObject obj);
//     MStatus uninitializePlugin(MObject obj);
// and registers its commands and translators through an MFnPlugin made on
// the object the host passes.
#pragma once

#include "vesk/mfnbase.h"
#include "vesk/mstring.h"

class MSyntax {};

typedef void* (*MCreatorFunction)();
typedef MSyntax (*MCreateSyntaxFunction)();

class MFnPlugin : public MFnBase {
public:
    MFnPlugin() = default;
    MFnPlugin(MObject& pObject, const char* pVendor = "Unknown", const char* pVersion = "Unknown",
              const char* pRequiredApiVersion = "Any", MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kPlugin; }

    // A name any command (built in or of any plug-in) already has fails.
    MStatus registerCommand(const MString& pName, MCreatorFunction pCreator, MCreateSyntaxFunction pSyntax = nullptr);
    MStatus deregisterCommand(const MString& pName);
    // A name another translator already has fails.
    MStatus registerFileTranslator(const MString& pName, const char* pPixmapName, MCreatorFunction pCreator,
                                   const char* pOptionsScriptName = nullptr, const char* pDefaultOptionsString = nullptr,
                                   bool pRequiresFullMel = false);
    MStatus deregisterFileTranslator(const MString& pName);
    MString vendor(MStatus* pStatus = nullptr) const;
    MString version(MStatus* pStatus = nullptr) const;
    MString apiVersion(MStatus* pStatus = nullptr) const;
    MString name(MStatus* pStatus = nullptr) const;
    // The plug-in file's directory.
    MString loadPath(MStatus* pStatus = nullptr) const;
};

#define VESK_PLUGIN_EXPORT __attribute__((visibility("default")))
VESK_PLUGIN_EXPORT MStatus initializePlugin(MObject pObject);
VESK_PLUGIN_EXPORT MStatus uninitializePlugin(MObject pObject);
