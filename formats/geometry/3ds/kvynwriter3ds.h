// KVynWriter3DS: the writer of 3D Studio 3DS scenes (export format 17).
//
// The file is made by the 3DS file toolkit: the writer fills its records
// (meshes, materials, lights, cameras, their key-frame nodes and the
// settings), hands them to the toolkit's database and has the database
// written to the file at the end of Write. Key-frame tracks hold one key
// per frame at 30 frames per second. The conversions live in
// KVynWriter3DSExport (kvynwriter3dsexport.h), the only part that knows the
// toolkit's types.
//
// Writing changes the scene it is given: the scene's nodes and the
// materials its geometry uses get short unique names (10 and 15
// characters), NURBS and patches are triangulated in place, a textured
// mesh without material gets the material "Default", and with "UV per
// polygon" a mesh whose UVs are per polygon vertex becomes a copy with one
// control point per polygon vertex. Texture files are copied beside the
// file's final name.
#pragma once

#include "kernel/strings/kstring.h"
#include "nativeio/kvynwriter.h"

namespace vynsdk_400 {

class KVynWriter3DSExport;

class KVynWriter3DS : public KVynWriter {
public:
    explicit KVynWriter3DS(KVynSdkManager& pManager);
    ~KVynWriter3DS() override;

    // Opens pName for the toolkit; error 1 "File not opened" and false when
    // the toolkit cannot open it.
    bool FileCreate(char const* pName) override;
    // Releases what a Write left (the file is normally written and closed
    // by Write itself). True.
    bool FileClose() override;
    // Whether a file is held.
    bool IsFileOpen() override;
    // New 3DS options with their defaults; the caller owns them.
    KStreamOptions* GetWriteOptions() override;
    // The whole scene into the file. Options of another class: error 4,
    // the write goes on with the flags as they are. False with no file
    // open (error 1) and when the toolkit fails.
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;

    // The conversions and their state.
    KVynWriter3DSExport& GetExport() { return *mExport; }
    // Warnings are appended to the message text.
    void AppendMessage(char const* pText) { mMessage += pText; }
    // The file name created (empty before FileCreate).
    char const* GetFileName() const { return mFileName.ToChars(); }

private:
    KVynWriter3DS(KVynWriter3DS const&) = delete;
    KVynWriter3DS& operator=(KVynWriter3DS const&) = delete;

    KVynWriter3DSExport* mExport;
    KString mFileName;
};

}  // namespace vynsdk_400
