// Interim: the kinds whose classes live in the attribute and file-front
// folders; nothing of them can be made until those classes exist.
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

#define KVYN_INTERIM_KIND(Type, Kind, List)                                           \
    Type* KVynSdkManager::CreateKVyn##Kind() { return nullptr; }                     \
    Type* KVynSdkManager::AllocateKVyn##Kind() { return nullptr; }
KVYN_INTERIM_KIND(KVynNull, Null, mNodeAttributes)
KVYN_INTERIM_KIND(KVynMarker, Marker, mNodeAttributes)
KVYN_INTERIM_KIND(KVynCamera, Camera, mNodeAttributes)
KVYN_INTERIM_KIND(KVynLight, Light, mNodeAttributes)
KVYN_INTERIM_KIND(KVynSkeleton, Skeleton, mNodeAttributes)
KVYN_INTERIM_KIND(KVynMesh, Mesh, mNodeAttributes)
KVYN_INTERIM_KIND(KVynPatch, Patch, mNodeAttributes)
KVYN_INTERIM_KIND(KVynNurb, Nurb, mNodeAttributes)
KVYN_INTERIM_KIND(KVynOpticalReference, OpticalReference, mNodeAttributes)
KVYN_INTERIM_KIND(KVynLink, Link, mLinks)
KVYN_INTERIM_KIND(KVynShape, Shape, mShapes)
KVYN_INTERIM_KIND(KVynGeometryConverter, GeometryConverter, mGeometryConverters)
KVYN_INTERIM_KIND(KVynImageConverter, ImageConverter, mImageConverters)
KVYN_INTERIM_KIND(KVynExporter, Exporter, mExporters)
KVYN_INTERIM_KIND(KVynImporter, Importer, mImporters)
#undef KVYN_INTERIM_KIND

KVynMaterial* KVynSdkManager::CreateKVynMaterial(char const*) { return nullptr; }
KVynMaterial* KVynSdkManager::AllocateKVynMaterial(char const*) { return nullptr; }
KVynTexture* KVynSdkManager::CreateKVynTexture(char const*) { return nullptr; }
KVynTexture* KVynSdkManager::AllocateKVynTexture(char const*) { return nullptr; }
KVynGobo* KVynSdkManager::CreateKVynGobo(char const*) { return nullptr; }
KVynGobo* KVynSdkManager::AllocateKVynGobo(char const*) { return nullptr; }
KVynGenericNode* KVynSdkManager::CreateKVynGenericNode(char const*) { return nullptr; }
KVynGenericNode* KVynSdkManager::AllocateKVynGenericNode(char const*) { return nullptr; }
KVynDeformer* KVynSdkManager::CreateKVynDeformer(char const*, char const*) { return nullptr; }
KVynDeformer* KVynSdkManager::AllocateKVynDeformer(char const*, char const*) { return nullptr; }

#define KVYN_INTERIM_DESTROY(Type, Kind)                    \
    bool KVynSdkManager::DestroyKVyn##Kind(Type*) {         \
        NotFound();                                         \
        return false;                                       \
    }
KVYN_INTERIM_DESTROY(KVynLink, Link)
KVYN_INTERIM_DESTROY(KVynMaterial, Material)
KVYN_INTERIM_DESTROY(KVynShape, Shape)
KVYN_INTERIM_DESTROY(KVynTexture, Texture)
KVYN_INTERIM_DESTROY(KVynGobo, Gobo)
KVYN_INTERIM_DESTROY(KVynGenericNode, GenericNode)
KVYN_INTERIM_DESTROY(KVynDeformer, Deformer)
KVYN_INTERIM_DESTROY(KVynGeometryConverter, GeometryConverter)
KVYN_INTERIM_DESTROY(KVynImageConverter, ImageConverter)
KVYN_INTERIM_DESTROY(KVynExporter, Exporter)
KVYN_INTERIM_DESTROY(KVynImporter, Importer)
#undef KVYN_INTERIM_DESTROY

void KVynSdkManager::DeleteLink(void*) {}
void KVynSdkManager::DeleteMaterial(void*) {}
void KVynSdkManager::DeleteShape(void*) {}
void KVynSdkManager::DeleteTexture(void*) {}
void KVynSdkManager::DeleteGobo(void*) {}
void KVynSdkManager::DeleteGenericNode(void*) {}
void KVynSdkManager::DeleteDeformer(void*) {}
void KVynSdkManager::DeleteGeometryConverter(void*) {}
void KVynSdkManager::DeleteImageConverter(void*) {}
void KVynSdkManager::DeleteExporter(void*) {}
void KVynSdkManager::DeleteImporter(void*) {}

KVynMaterial* KVynSdkManager::FindKVynMaterial(char const*, int) { NotFound(); return nullptr; }
KVynTexture* KVynSdkManager::FindKVynTexture(char const*, int) { NotFound(); return nullptr; }
KVynGobo* KVynSdkManager::FindKVynGobo(char const*, int) { NotFound(); return nullptr; }
KVynGenericNode* KVynSdkManager::FindKVynGenericNode(char const*) { NotFound(); return nullptr; }

int KVynSdkManager::GetKVynMaterialCount() const { return mMaterials.Count(); }
KVynMaterial* KVynSdkManager::GetKVynMaterial(int pIndex) const { return static_cast<KVynMaterial*>(mMaterials.Get(pIndex)); }
int KVynSdkManager::GetKVynTextureCount() const { return mTextures.Count(); }
KVynTexture* KVynSdkManager::GetKVynTexture(int pIndex) const { return static_cast<KVynTexture*>(mTextures.Get(pIndex)); }
int KVynSdkManager::GetKVynLinkCount() const { return mLinks.Count(); }
KVynLink* KVynSdkManager::GetKVynLink(int pIndex) const { return static_cast<KVynLink*>(mLinks.Get(pIndex)); }

}  // namespace vynsdk_400
