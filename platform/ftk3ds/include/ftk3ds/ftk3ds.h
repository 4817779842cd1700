/* The 3DS file toolkit: records, a chunk database in memory loaded from or
 * written to a 3DS file, get and put operations per object kind, and two
 * process-wide error flags. A C interface; one caller at a time.
 *
 * Records are made by their Init operation and freed by their Release
 * operation (which takes null and an empty record alike). The by-index
 * getters make a new record in a null record pointer; Put copies the record
 * into the database, the caller keeps its own.
 *
 * Errors: ftkerr3ds is set when an operation fails and stays set (sticky)
 * until OpenFile3ds or InitDatabase3ds clears it; ignoreftkerr3ds is the
 * caller's flag to treat pending errors as ignored. GetFtkError3ds and
 * GetFtkErrorText3ds tell the first error since the flags were cleared. */
#ifndef FTK3DS_FTK3DS_H
#define FTK3DS_FTK3DS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t byte3ds;
typedef uint16_t ushort3ds;
typedef uint32_t ulong3ds;
typedef int32_t long3ds;
typedef float float3ds;

/* ---- Errors */

extern byte3ds ftkerr3ds;       /* an error is pending */
extern byte3ds ignoreftkerr3ds; /* pending errors are to be ignored (the caller's) */

typedef enum {
    ErrNone3ds = 0,
    ErrBadArgument3ds,   /* a null or otherwise unusable argument */
    ErrOpenFile3ds,      /* the file cannot be opened, or the mode is not "rb" or "wb" */
    ErrReadFile3ds,      /* reading failed */
    ErrWriteFile3ds,     /* writing failed */
    ErrNotA3dsFile3ds,   /* no main chunk at the start */
    ErrCorrupt3ds,       /* a chunk shorter than its header, past its parent, or a truncated file */
    ErrTooDeep3ds,       /* chunks nested past the format's depth */
    ErrNoMemory3ds,      /* an allocation failed */
    ErrCountTooLarge3ds, /* a count above 65535 given for a 16-bit field */
    ErrTooLarge3ds,      /* a database past 2^32 bytes */
    ErrIndexRange3ds,    /* an index past the records of its kind */
    ErrRecordInUse3ds    /* a by-index getter given a record pointer that is not null */
} ftkerror3ds;

ftkerror3ds GetFtkError3ds(void);
const char* GetFtkErrorText3ds(void);
/* Clears both the pending error and the recorded error (not ignoreftkerr3ds). */
void ClearFtkError3ds(void);

/* ---- Field lengths, terminator included */

#define NameLen3ds 11       /* object, light, camera and instance names: 10 characters */
#define ParentNameLen3ds 21 /* key-frame parent names: 20 characters */
#define MatNameLen3ds 16    /* material names: 15 characters */
#define MapNameLen3ds 13    /* texture-map file names: 12 characters */
#define FileNameLen3ds 81   /* projector images and the key-frame file name */

#define NoParent3ds 0xFFFFu

/* ---- Common records */

typedef struct {
    float3ds x, y, z;
} point3ds;

typedef struct {
    float3ds r, g, b;
} fcolor3ds;

typedef struct {
    float3ds u, v;
} textvert3ds;

typedef struct {
    ushort3ds v1, v2, v3;
    ushort3ds flag;
} face3ds;

/* A rotation key: the angle in radians about the axis. */
typedef struct {
    float3ds angle;
    float3ds x, y, z;
} kfrotkey3ds;

/* Which of a key's spline values the file carries. */
#define KeyUsesTension3ds 0x01
#define KeyUsesCont3ds 0x02
#define KeyUsesBias3ds 0x04
#define KeyUsesEaseTo3ds 0x08
#define KeyUsesEaseFrom3ds 0x10

typedef struct {
    long3ds time; /* frame number */
    ushort3ds rflags;
    float3ds tension, continuity, bias, easeto, easefrom;
} keyheader3ds;

/* ---- Database and files */

typedef struct database3ds database3ds;
typedef struct file3ds file3ds;

file3ds* OpenFile3ds(const char* filename, const char* mode); /* "rb" or "wb"; null on failure */
void CloseFile3ds(file3ds* file);
void CloseAllFiles3ds(void);

void InitDatabase3ds(database3ds** db);                     /* *db must be null: an empty database */
void CreateDatabase3ds(file3ds* file, database3ds* db);     /* loads the whole file */
void CreateNewDatabase3ds(database3ds* db, ulong3ds type);  /* empties it for a new file (type 1: mesh file) */
void WriteDatabase3ds(file3ds* file, database3ds* db);
void ReleaseDatabase3ds(database3ds** db);

/* ---- Settings */

typedef struct {
    float3ds masterscale;  /* 0x0100 */
    float3ds shadowbias;   /* 0x1400 */
    float3ds raytracebias; /* 0x1460 */
    ushort3ds shadowsize;  /* 0x1420 */
    float3ds shadowfilter; /* 0x1450 */
    fcolor3ds ambientlight; /* 0x2100 */
} meshset3ds;

void InitMeshSet3ds(meshset3ds** settings);
void GetMeshSet3ds(database3ds* db, meshset3ds** settings);
void PutMeshSet3ds(database3ds* db, meshset3ds* settings);
void ReleaseMeshSet3ds(meshset3ds** settings);

typedef struct {
    byte3ds usesolid;  /* 0x1201 */
    fcolor3ds solid;   /* 0x1200; black when the file has none */
} background3ds;

void InitBackground3ds(background3ds** background);
void GetBackground3ds(database3ds* db, background3ds** background);
void PutBackground3ds(database3ds* db, background3ds* background);
void ReleaseBackground3ds(background3ds** background);

typedef struct {
    ulong3ds anim;     /* animation length in frames (0xB00A) */
    ulong3ds curframe; /* 0xB009 */
    byte3ds seguse;    /* the segment below is set */
    long3ds segbegin;  /* 0xB008 */
    long3ds segend;
} kfsets3ds;

void InitKfSets3ds(kfsets3ds** settings);
void GetKfSets3ds(database3ds* db, kfsets3ds** settings);
void PutKfSets3ds(database3ds* db, kfsets3ds* settings);
void ReleaseKfSets3ds(kfsets3ds** settings);

/* ---- Meshes */

typedef struct {
    char name[MatNameLen3ds];
    ushort3ds nfaces;
    ushort3ds* faceindex;
} objmat3ds;

typedef struct {
    char name[NameLen3ds];
    ushort3ds nvertices;
    point3ds* vertexarray;  /* 0x4110 */
    ushort3ds ntextverts;   /* 0x4140: 0, or at least nvertices */
    textvert3ds* textarray; /* made with nvertices items */
    ushort3ds nfaces;
    face3ds* facearray;     /* 0x4120 */
    ulong3ds* smootharray;  /* 0x4150: nfaces items, or null */
    float3ds locmatrix[12]; /* 0x4160: three axis rows, then the position */
    ushort3ds nmats;
    objmat3ds* matarray;    /* 0x4130 */
    byte3ds usefastdisplay; /* 0x4014 */
} mesh3ds;

/* Arrays InitMeshObj3ds and InitMeshObjField3ds make. */
#define InitVertexArray3ds 0x0001
#define InitTextArray3ds 0x0002
#define InitFaceArray3ds 0x0004
#define InitMatArray3ds 0x0008
#define InitSmoothArray3ds 0x0010

/* Counts above 65535 are refused (no record, an error). */
void InitMeshObj3ds(mesh3ds** mesh, ulong3ds nvertices, ulong3ds nfaces, ulong3ds fields);
/* Makes the arrays named in fields that are missing, from the record's counts
 * (the material array from nmats). */
void InitMeshObjField3ds(mesh3ds* mesh, ulong3ds fields);
/* Gives material group index a face list of nfaces items. */
void InitMatArrayIndex3ds(mesh3ds* mesh, ulong3ds index, ulong3ds nfaces);
void PutMesh3ds(database3ds* db, mesh3ds* mesh); /* replaces a mesh of the same name */
void RelMeshObj3ds(mesh3ds** mesh);
ulong3ds GetMeshCount3ds(database3ds* db);
void GetMeshByIndex3ds(database3ds* db, ulong3ds index, mesh3ds** mesh);

/* ---- Materials */

typedef struct {
    char name[MapNameLen3ds]; /* 0xA300; empty: no map */
    float3ds percent;         /* 0x0030 or 0x0031 */
    long3ds tiling;           /* 1 tile, 2 decal, 3 both (0xA351 flags 0, 0x10, 0x1) */
    float3ds uscale, vscale;  /* 0xA354, 0xA356 */
    float3ds uoffset, voffset; /* 0xA358, 0xA35A */
    float3ds rotation;        /* 0xA35C, degrees */
} bitmap3ds;

typedef struct {
    char name[MatNameLen3ds]; /* 0xA000 */
    fcolor3ds ambient, diffuse, specular; /* 0xA010, 0xA020, 0xA030 */
    float3ds shininess;     /* 0xA040 */
    float3ds shinstrength;  /* 0xA041 */
    float3ds transparency;  /* 0xA050 */
    float3ds selfillum;     /* 0xA084 */
    byte3ds twosided;       /* 0xA081 */
    bitmap3ds texture;      /* 0xA200 */
    bitmap3ds texture2;     /* 0xA33A */
} material3ds;

void InitMaterial3ds(material3ds** material);
void PutMaterial3ds(database3ds* db, material3ds* material); /* replaces one of the same name */
void ReleaseMaterial3ds(material3ds** material);
ulong3ds GetMaterialCount3ds(database3ds* db);
void GetMaterialByIndex3ds(database3ds* db, ulong3ds index, material3ds** material);

/* ---- Lights and cameras */

typedef struct {
    point3ds target;
    float3ds hotspot, falloff; /* degrees */
    float3ds roll;             /* 0x4656 */
    byte3ds projector;         /* 0x4653 */
    char projectorname[FileNameLen3ds];
} spotlight3ds;

typedef struct {
    char name[NameLen3ds];
    point3ds pos;
    fcolor3ds color;
    float3ds multiplier; /* 0x465B */
    byte3ds dloff;       /* 0x4620 */
    spotlight3ds* spot;  /* spot lights only (0x4610) */
} light3ds;

void InitLight3ds(light3ds** light);
void InitSpotlight3ds(light3ds** light); /* target (1, 1, 1), hotspot 44, falloff 45 */
void PutOmnilight3ds(database3ds* db, light3ds* light);
void PutSpotlight3ds(database3ds* db, light3ds* light);
void ReleaseLight3ds(light3ds** light);
ulong3ds GetOmnilightCount3ds(database3ds* db);
void GetOmnilightByIndex3ds(database3ds* db, ulong3ds index, light3ds** light);
ulong3ds GetSpotlightCount3ds(database3ds* db);
void GetSpotlightByIndex3ds(database3ds* db, ulong3ds index, light3ds** light);

typedef struct {
    char name[NameLen3ds];
    point3ds position, target;
    float3ds roll; /* degrees */
    float3ds fov;  /* degrees: 2400 / lens */
    float3ds nearrange, farrange; /* 0x4720 */
} camera3ds;

void InitCamera3ds(camera3ds** camera); /* target (1, 1, 1), roll 0, fov 45 */
void PutCamera3ds(database3ds* db, camera3ds* camera);
void ReleaseCamera3ds(camera3ds** camera);
ulong3ds GetCameraCount3ds(database3ds* db);
void GetCameraByIndex3ds(database3ds* db, ulong3ds index, camera3ds** camera);

/* ---- Key-frame nodes. Parent names: the parent node's name, with ".%s"
 * and its instance name for an object node that has one; empty without a
 * parent. Written, they resolve to the nodes of those names once every node
 * is put; an unknown name is no parent. */

typedef struct {
    char name[NameLen3ds];
} kfmorphname3ds;

typedef struct {
    char name[NameLen3ds];          /* "$$$DUMMY" for a dummy */
    char parent[ParentNameLen3ds];
    char instance[NameLen3ds];      /* 0xB011 */
    point3ds pivot;                 /* 0xB013 */
    point3ds boundmin, boundmax;    /* 0xB014 */
    ulong3ds npkeys;                /* 0xB020 */
    keyheader3ds* pkeys;
    point3ds* pos;
    ulong3ds nrkeys;                /* 0xB021 */
    keyheader3ds* rkeys;
    kfrotkey3ds* rot;
    ulong3ds nskeys;                /* 0xB022 */
    keyheader3ds* skeys;
    point3ds* scale;
    ulong3ds nmkeys;                /* 0xB026 */
    keyheader3ds* mkeys;
    kfmorphname3ds* morph;
    ulong3ds nhkeys;                /* 0xB029 */
    keyheader3ds* hkeys;
} kfmesh3ds;

typedef struct {
    char name[NameLen3ds];
    char parent[ParentNameLen3ds];
    ulong3ds npkeys;
    keyheader3ds* pkeys;
    point3ds* pos;
    ulong3ds nckeys; /* 0xB025 */
    keyheader3ds* ckeys;
    fcolor3ds* color;
} kfomni3ds;

typedef struct {
    char name[NameLen3ds];
    char parent[ParentNameLen3ds];
    char tparent[ParentNameLen3ds]; /* the target node's parent */
    ulong3ds npkeys;
    keyheader3ds* pkeys;
    point3ds* pos;
    ulong3ds nckeys;
    keyheader3ds* ckeys;
    fcolor3ds* color;
    ulong3ds nhkeys; /* 0xB027 */
    keyheader3ds* hkeys;
    float3ds* hot;
    ulong3ds nfkeys; /* 0xB028 */
    keyheader3ds* fkeys;
    float3ds* fall;
    ulong3ds nrkeys; /* 0xB024 */
    keyheader3ds* rkeys;
    float3ds* roll;
    ulong3ds ntkeys; /* the target node's 0xB020 */
    keyheader3ds* tkeys;
    point3ds* tpos;
} kfspot3ds;

typedef struct {
    char name[NameLen3ds];
    char parent[ParentNameLen3ds];
    char tparent[ParentNameLen3ds];
    ulong3ds npkeys;
    keyheader3ds* pkeys;
    point3ds* pos;
    ulong3ds nfkeys; /* 0xB023 */
    keyheader3ds* fkeys;
    float3ds* fov;
    ulong3ds nrkeys; /* 0xB024 */
    keyheader3ds* rkeys;
    float3ds* roll;
    ulong3ds ntkeys;
    keyheader3ds* tkeys;
    point3ds* tpos;
} kfcamera3ds;

/* Track counts of 0 give empty tracks (no arrays). */
void InitObjectMotion3ds(kfmesh3ds** node, ulong3ds npkeys, ulong3ds nrkeys, ulong3ds nskeys, ulong3ds nmkeys,
                         ulong3ds nhkeys);
void PutObjectMotion3ds(database3ds* db, kfmesh3ds* node);
void ReleaseObjectMotion3ds(kfmesh3ds** node);
ulong3ds GetObjectNodeCount3ds(database3ds* db);
void GetObjectMotionByIndex3ds(database3ds* db, ulong3ds index, kfmesh3ds** node);

void InitOmnilightMotion3ds(kfomni3ds** node, ulong3ds npkeys, ulong3ds nckeys);
void PutOmnilightMotion3ds(database3ds* db, kfomni3ds* node);
void ReleaseOmnilightMotion3ds(kfomni3ds** node);
ulong3ds GetOmnilightNodeCount3ds(database3ds* db);
void GetOmnilightMotionByIndex3ds(database3ds* db, ulong3ds index, kfomni3ds** node);

void InitSpotlightMotion3ds(kfspot3ds** node, ulong3ds npkeys, ulong3ds nckeys, ulong3ds nhkeys, ulong3ds nfkeys,
                            ulong3ds nrkeys, ulong3ds ntkeys);
void PutSpotlightMotion3ds(database3ds* db, kfspot3ds* node);
void ReleaseSpotlightMotion3ds(kfspot3ds** node);
ulong3ds GetSpotlightNodeCount3ds(database3ds* db);
void GetSpotlightMotionByIndex3ds(database3ds* db, ulong3ds index, kfspot3ds** node);

void InitCameraMotion3ds(kfcamera3ds** node, ulong3ds npkeys, ulong3ds nfkeys, ulong3ds nrkeys, ulong3ds ntkeys);
void PutCameraMotion3ds(database3ds* db, kfcamera3ds* node);
void ReleaseCameraMotion3ds(kfcamera3ds** node);
ulong3ds GetCameraNodeCount3ds(database3ds* db);
void GetCameraMotionByIndex3ds(database3ds* db, ulong3ds index, kfcamera3ds** node);

#ifdef __cplusplus
}
#endif

#endif
