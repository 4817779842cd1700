// The materials of the 3DS writer: colours and factors of one material
// group, up to two texture maps with their placement, and the copies of the
// texture files beside the 3DS file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/3ds/kvynwriter3ds.h"
#include "formats/geometry/3ds/kvynwriter3dsexport.h"
#include "formats/geometry/common/kvyntexturecopy.h"
#include "kernel/io/kpath.h"
#include "kernel/math/kgemath.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

namespace {

// Only mapped UV textures of the standard use become maps.
bool IsMapTexture(KVynTexture* pTexture) {
    // The null test comes first, so a group without a texture can be asked about directly.
    return pTexture && pTexture->GetMappingType() == KVynTexture::eUV &&
           pTexture->GetTextureUse() == KVynTexture::eStandard;
}

// A null texture, a null file name and an empty file name all count as having no file, so a
// texture that passes has a name that may be read.
bool HasTextureFile(KVynTexture* pTexture) {
    char const* lFile = pTexture ? pTexture->GetFileName() : nullptr;
    return lFile && *lFile;
}

}  // namespace

// Returns a new record, or null with pName telling the cases apart: a filled name means the same
// combination was written before and can be referred to, an empty one means there is no mesh or no
// record could be allocated.
material3ds* KVynWriter3DSExport::ConvMaterialPWto3DS(KVynMesh* pMesh, int pMaterial, int pTexture1,
                                                      int pTexture2, KString& pName) {
    pName = KString();
    if (!pMesh) return nullptr;
    KVynMaterial* lMaterial = pMesh->GetMaterial(pMaterial, 0);
    KVynTexture* lFirst = pMesh->GetTexture(pTexture1, 0);
    KVynTexture* lSecond = pMesh->GetTexture(pTexture2, 0);
    // The second texture is tested before the first, so that only a usable one moves up. If the
    // first fails and the second passes, the second becomes the first map. The file test below
    // repeats this, so lSecond is never set without lFirst.
    if (!IsMapTexture(lSecond)) lSecond = nullptr;
    if (!IsMapTexture(lFirst)) {
        lFirst = lSecond;
        lSecond = nullptr;
    }
    if (!HasTextureFile(lSecond)) lSecond = nullptr;
    if (!HasTextureFile(lFirst)) {
        lFirst = lSecond;
        lSecond = nullptr;
    }
    // A group whose material is missing and that has no texture is written
    // with the default material.
    if (!lMaterial && !lFirst) lMaterial = DefaultMaterial();
    // The key is built after the unusable textures are dropped, so groups that differ only in such
    // textures share one record. The sidedness belongs to it, as it is written into the record.
    KMaterialKey const lKey(lMaterial, lFirst, lSecond, mTwoSided);
    auto const lWritten = mWrittenMaterials.find(lKey);
    if (lWritten != mWrittenMaterials.end()) {
        pName = lWritten->second.c_str();
        return nullptr;
    }
    // The files are copied only for a combination not met before; a repeated one has already
    // returned above.
    if (lFirst) CopyTextureFile(lFirst->GetFileName(), lFirst->GetAdmittedFolder());
    if (lSecond) CopyTextureFile(lSecond->GetFileName(), lSecond->GetAdmittedFolder());

    material3ds* lRecord = nullptr;
    InitMaterial3ds(&lRecord);
    if (!lRecord) return nullptr;

    // Without a material the record keeps the colours and factors InitMaterial3ds gave it, and
    // only the sidedness, name and maps are set.
    if (lMaterial) {
        auto lColor = [](KVynColor const& pColor) {
            return fcolor3ds{static_cast<float>(pColor.mRed), static_cast<float>(pColor.mGreen),
                             static_cast<float>(pColor.mBlue)};
        };
        KVynColor const lSpecular = lMaterial->GetSpecular();
        KVynColor const lEmissive = lMaterial->GetEmissive();
        lRecord->ambient = lColor(lMaterial->GetAmbient());
        lRecord->diffuse = lColor(lMaterial->GetDiffuse());
        lRecord->specular = lColor(lSpecular);
        lRecord->shininess = static_cast<float>(lMaterial->GetShininess() * 0.5);
        // The mean of the three specular components times 0.75, so full white gives 0.75 and a
        // mean of 0.4 gives 0.3.
        lRecord->shinstrength =
            static_cast<float>((lSpecular.mRed + lSpecular.mGreen + lSpecular.mBlue) * 0.75 / 3.0);
        lRecord->selfillum = static_cast<float>((lEmissive.mRed + lEmissive.mGreen + lEmissive.mBlue) / 3.0);
        // Opacity is turned round: 1 gives a transparency of 0, and 0.25 gives 0.75.
        lRecord->transparency = static_cast<float>(1.0 - lMaterial->GetOpacity());
    }
    lRecord->twosided = mTwoSided ? 1 : 0;

    // The first record of a material takes its name; another record of the
    // same material (other maps, other sidedness) a name of its own.
    KString lName;
    if (lMaterial) {
        lName = lMaterial->GetNameWithoutNameSpacePrefix();
    } else {
        // A group without a material has no name to take over, so one is built from its indices,
        // such as Mat2Tex0 for material 2 and texture 0. It is then passed through
        // TexturedMaterialName even if it is not taken.
        lName = "Mat";
        lName += pMaterial;
        lName += "Tex";
        lName += pTexture1;
    }
    // mTexturedNames holds the name of every record written so far.
    bool const lTaken = mTexturedNames.count(lName.ToChars()) != 0;
    if (lTaken || !lMaterial) lName = TexturedMaterialName(lName);
    else mTexturedNames.insert(lName.ToChars());
    // The final name is remembered, not the one first tried, so a later group with the same key
    // gets the name that was settled on here.
    mWrittenMaterials.emplace(lKey, lName.ToChars());
    pName = lName;
    // The name must be in the record before lMap runs, because the warning about a long texture
    // name quotes it.
    CopyName(lRecord->name, sizeof(lRecord->name), lName.ToChars());

    auto lMap = [&](bitmap3ds& pMap, KVynTexture* pTexture, int pIndex) {
        char const* lFile = pTexture->GetFileName();
        if (std::strlen(lFile) < MapNameLen3ds - 1) {
            CopyName(pMap.name, sizeof(pMap.name), lFile);
        } else {
            KString const lPart = ExtractFileName(lFile, true);
            // The limit counts the terminating zero, so a file name of MapNameLen3ds - 1
            // characters still fits. A longer one is replaced by Tex and the texture index, and
            // the user is told to correct it by hand.
            if (lPart.GetLen() >= MapNameLen3ds) {
                KString lTex("Tex");
                lTex += pIndex;
                KString lWarning("Texture name file: \"");
                lWarning += lPart;
                lWarning += "\" is too long.\nChange manually texture name: \"";
                lWarning += lTex;
                lWarning += "\" in material \"";
                lWarning += lRecord->name;
                lWarning += "\" by \"";
                lWarning += lFile;
                lWarning += "\" for proper work\n\n";
                Warn(lWarning.ToChars());
                CopyName(pMap.name, sizeof(pMap.name), lTex.ToChars());
            } else {
                CopyName(pMap.name, sizeof(pMap.name), lPart.ToChars());
            }
        }
        double const su = pTexture->GetScaleU(), sv = pTexture->GetScaleV();
        double const tu = pTexture->GetTranslationU(), tv = pTexture->GetTranslationV();
        double const w = pTexture->GetRotationW();
        // A scale of 0 places the map as a scale of 1 would, rather than
        // dividing by zero.
        double const lSu = su == 0.0 ? 1.0 : su, lSv = sv == 0.0 ? 1.0 : sv;
        if (w == 0.0) {
            // The map is scaled about its centre. With a scale of 2 and no translation the U
            // offset is -(1 - 0.5) * 0.5 = -0.25; V has the opposite sign and gives 0.25.
            pMap.uoffset = static_cast<float>(-tu / lSu - (1.0 - 1.0 / lSu) * 0.5);
            pMap.voffset = static_cast<float>(-(-tv / lSv - (1.0 - 1.0 / lSv) * 0.5));
        } else {
            // The offset is rotated about the centre of the map, hence the 0.5 taken out here and
            // again after the rotation. With translation 0, scale 1 and 90 degrees, (0.5, 0.5)
            // turns into (0.5, -0.5), so the offsets are 0 and 1.
            double const x = -(tu - 0.5) / lSu, y = -(tv - 0.5) / lSv;
            double const a = -w * KmDegToRad;
            double const x2 = x * std::cos(a) - y * std::sin(a);
            double const y2 = x * std::sin(a) + y * std::cos(a);
            pMap.uoffset = static_cast<float>(x2 - 0.5);
            pMap.voffset = static_cast<float>(-(y2 - 0.5));
            pMap.rotation = static_cast<float>(-w);
        }
        // The scene's own scale is stored, so a scale of 0 stays 0 here; the replacement by 1
        // serves only the offsets.
        pMap.uscale = static_cast<float>(su);
        pMap.vscale = static_cast<float>(sv);
        pMap.tiling = pTexture->GetWrapModeU() != 0 ? 2 : 1;
    };
    if (lFirst) {
        lMap(lRecord->texture, lFirst, pTexture1);
        lRecord->texture.percent = 1.0f;
    }
    if (lSecond) {
        lMap(lRecord->texture2, lSecond, pTexture2);
        double lPercent = lSecond->GetDefaultAlpha();
        // Blend mode 1 halves the weight of the second map, so an alpha of 0.8 is written as 0.4.
        // The first map has a fixed weight of 1.
        if (lSecond->GetBlendMode() == 1) lPercent *= 0.5;
        lRecord->texture2.percent = static_cast<float>(lPercent);
    }
    return lRecord;
}

bool KVynWriter3DSExport::CopyTextureFile(char const* pPath, char const* pTree) {
    KString lWarning;
    // The copier reports a refusal only through its running count, so the count is taken before
    // the call and compared afterwards.
    int const lRefused = mTextureCopy.GetRefusedCount();
    bool const lCopied = mTextureCopy.Copy(pPath, pTree, lWarning);
    if (!lWarning.IsEmpty()) Warn(lWarning.ToChars());
    // A 3DS map holds a bare name: a map left where it is leads to no file
    // beside the 3DS file, so the caller is told which.
    if (mTextureCopy.GetRefusedCount() != lRefused && mRefusedSeen.insert(pPath).second)
        mRefusedMaps.push_back(pPath);
    return lCopied;
}

// Gives one combined warning for the paths gathered by CopyTextureFile, so it has to run after the
// materials are converted. Nothing is said when no file was refused.
void KVynWriter3DSExport::WarnRefusedMaps() {
    if (mRefusedMaps.empty()) return;
    std::vector<std::string> const& lTrees = mTextureCopy.GetTrees();
    KString lText("Texture files outside the folder ");
    lText += lTrees.size() > 1 ? "trees of " : "tree of ";
    for (size_t i = 0; i < lTrees.size(); ++i) {
        if (i) lText += " and ";
        lText += "\"";
        lText += lTrees[i].c_str();
        lText += "\"";
    }
    if (lTrees.empty()) lText += "the 3DS file";
    lText += " not copied; the 3DS file names their maps only by file name, which finds no file beside it: ";
    lText += static_cast<int>(mRefusedMaps.size());
    lText += " (";
    // At most ten paths are spelled out, though the number before the bracket is the full one:
    // with 12 refused files the text gives 12, lists ten and ends with "and 2 more".
    size_t const kNamed = 10;
    for (size_t i = 0; i < mRefusedMaps.size() && i < kNamed; ++i) {
        if (i) lText += ", ";
        lText += "\"";
        lText += mRefusedMaps[i].c_str();
        lText += "\"";
    }
    if (mRefusedMaps.size() > kNamed) {
        lText += " and ";
        lText += static_cast<int>(mRefusedMaps.size() - kNamed);
        lText += " more";
    }
    lText += ").\n";
    Warn(lText.ToChars());
}

}  // namespace vynsdk_400
