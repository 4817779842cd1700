// Materials of a 3DS read: one material per record, up to two textures from
// its maps, and the lookups the meshes find them by.
#include <cmath>
#include <string>

#include "attributes/kvyncolor.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "formats/geometry/3ds/kvynreader3ds.h"
#include "formats/geometry/3ds/kvynreader3dsimport.h"
#include "kernel/io/kpath.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// Strength, translation, rotation, scale and wrap of a texture from its map.
// A scale of 0 counts as 1: it would collapse the map (and divide by 0).
void SetFromMap(KVynReader3DSImport& d, KVynTexture& pTexture, bitmap3ds const& pMap, bool pMaterialUse) {
    // Map numbers go through d.F, which keeps count of values that are not finite, so a new field
    // should be read the same way.
    double const lStrength = d.F(pMap.percent);
    pTexture.SetDefaultAlpha(lStrength);
    // Set for a material's first map alone: ImportMaterials passes false for the second, whose
    // material use stays as it was created.
    if (pMaterialUse)
        pTexture.SetMaterialUse(lStrength >= 1.0 ? KVynTexture::eDefaultMaterial : KVynTexture::eModelMaterial);
    pTexture.SetBlendMode(KVynTexture::eTranslucent);
    double us = d.F(pMap.uscale);
    double vs = d.F(pMap.vscale);
    if (us == 0.0) us = 1.0;
    if (vs == 0.0) vs = 1.0;
    double const uo = d.F(pMap.uoffset);
    double const vo = d.F(pMap.voffset);
    double const r = d.F(pMap.rotation);
    if (r == 0.0) {
        // Scaling is about the middle of the map, not its corner. With us = 2 and uo = 0 this
        // gives -2 * (0.5 * 0.5) = -0.5, so u = 0.5 lands on 2 * 0.5 - 0.5 = 0.5 again. The v
        // offset has the opposite sign to the u offset.
        pTexture.SetTranslation(-us * ((1.0 - 1.0 / us) * 0.5 + uo), -vs * ((1.0 - 1.0 / vs) * 0.5 - vo));
    } else {
        // The same move as in the branch above, but split so that the turn comes between the
        // scaled offset and the shift back by 0.5. At an angle of 0 both branches would give the
        // same translation.
        double const x = -us * (uo + 0.5);
        double const y = -vs * (0.5 - vo);
        KVynXMatrix lTurn;
        lTurn.SetR(KVynVector4(0.0, 0.0, -r, 0.0));
        KVynVector4 const lTurned = lTurn.MultT(KVynVector4(x, y, 0.0, 0.0));
        pTexture.SetTranslation(lTurned[0] + 0.5, lTurned[1] + 0.5);
        pTexture.SetRotation(0.0, 0.0, -r);
    }
    pTexture.SetScale(us, vs);
    if (pMap.tiling == 1)
        pTexture.SetWrapMode(KVynTexture::eRepeat, KVynTexture::eRepeat);
    else
        pTexture.SetWrapMode(KVynTexture::eClamp, KVynTexture::eClamp);
}

}  // namespace

// Fills mMaterials and mTexturePairs in step with mMaterialRecords, so one index serves all three
// and the name maps. mMapNames must already hold an entry for each record. Only a material that
// can't be created ends the read with false; the entries after it then stay null.
bool KVynReader3DS::ImportMaterials() {
    KVynReader3DSImport& d = *mImport;
    KString const lFolder = ExtractDirectoryFromFilePath(mPath.ToChars());
    size_t const lCount = d.mMaterialRecords.size();
    d.mMaterials.assign(lCount, nullptr);
    d.mTexturePairs.assign(lCount, KVynReader3DSImport::KTexturePair(nullptr, nullptr));
    for (size_t i = 0; i < lCount; ++i) {
        material3ds const& lRecord = *d.mMaterialRecords[i];
        std::string const lName = KVyn3ds_Name(lRecord.name, MatNameLen3ds);
        KVynMaterial* lMaterial = mManager.CreateKVynMaterial(lName.c_str());
        if (!lMaterial) {
            mError.SetLastErrorID(eUnidentifiedError);
            return false;
        }
        d.mMaterials[i] = lMaterial;
        if (lRecord.twosided) d.mTwoSided.insert(lMaterial);
        // emplace keeps the first record of a repeated name, so later ones are reached by index
        // only. The mesh code tries the exact name first and uses the folded one to find textures
        // when that fails.
        d.mMaterialByName.emplace(lName, static_cast<int>(i));
        d.mMaterialByFoldedName.emplace(KVyn3ds_Fold(lName), static_cast<int>(i));

        KVynReader3DSImport::KTexturePair& lPair = d.mTexturePairs[i];
        std::string const& lFirst = d.mMapNames[i].first;
        if (mTextureMapping && !lFirst.empty()) {
            auto lMake = [&](std::string const& pFile, char const* pSuffix) -> KVynTexture* {
                std::string lTextureName = pFile;
                // A texture name already in the scene gets the record's index: a second "wood.png"
                // in record 3 becomes "wood.png-3". The suffix ".2" keeps the two maps of one
                // record apart when both name the same file.
                if (mManager.FindKVynTexture(pFile.c_str(), 0))
                    lTextureName = pFile + "-" + std::to_string(i) + pSuffix;
                KVynTexture* lTexture = mManager.CreateKVynTexture(lTextureName.c_str());
                if (lTexture) {
                    // A map names its file as the 3DS file's folder holds
                    // it, whatever the working folder.
                    KString const lPath = GetIsRelativePath(pFile.c_str()) && !lFolder.IsEmpty()
                                              ? MakeFullPath(lFolder.ToChars(), pFile.c_str())
                                              : KString(pFile.c_str());
                    lTexture->SetFileName(lPath.IsOK() ? lPath.ToChars() : pFile.c_str());
                    lTexture->SetRelativeFileName(pFile.c_str());
                    lTexture->SetAdmittedTree(mAdmittedTree);
                } else {
                    // A texture that can't be made is reported, not fatal: its place in the pair
                    // stays null and is skipped below.
                    mMessage += "Unable to load texture file: ";
                    mMessage += pFile.c_str();
                    mMessage += " .\n";
                }
                return lTexture;
            };
            lPair.first = lMake(lFirst, "");
            std::string const& lSecond = d.mMapNames[i].second;
            // A second map counts only beside a first one, since this stands inside the test for
            // the first name.
            if (!lSecond.empty()) lPair.second = lMake(lSecond, ".2");
        }

        double const lShininess = d.F(lRecord.shininess);
        // A strength of 0.75 leaves the specular colour as it is; 0.375 halves it, and 1.0 raises
        // it by a third.
        double const lStrength = d.F(lRecord.shinstrength) / 0.75;
        double const lIllumination = d.F(lRecord.selfillum);
        fcolor3ds const& a = lRecord.ambient;
        fcolor3ds const& f = lRecord.diffuse;
        fcolor3ds const& s = lRecord.specular;
        lMaterial->SetAmbient(KVynColor(d.F(a.r), d.F(a.g), d.F(a.b), 1.0));
        lMaterial->SetDiffuse(KVynColor(d.F(f.r), d.F(f.g), d.F(f.b), 1.0));
        lMaterial->SetSpecular(KVynColor(d.F(s.r) * lStrength, d.F(s.g) * lStrength, d.F(s.b) * lStrength, 1.0));
        // Doubled and capped at 1: 0.3 gives 0.6, and 0.5 or more gives 1.
        lMaterial->SetShininess(2.0 * lShininess < 1.0 ? 2.0 * lShininess : 1.0);
        // The glow takes the diffuse colour: a red of 0.8 at an illumination of 0.5 emits 0.4.
        lMaterial->SetEmissive(
            KVynColor(d.F(f.r) * lIllumination, d.F(f.g) * lIllumination, d.F(f.b) * lIllumination, 1.0));
        lMaterial->SetOpacity(1.0 - d.F(lRecord.transparency));

        if (lPair.first) SetFromMap(d, *lPair.first, lRecord.texture, true);
        if (lPair.second) SetFromMap(d, *lPair.second, lRecord.texture2, false);
    }
    return true;
}

}  // namespace vynsdk_400
