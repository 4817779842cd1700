// Layer values outside the curve nodes' own evaluation: composing and
// inverting raw value arrays by layer type, composing a chosen set of layers
// at a time, and solving for the values one layer must hold so that the
// layers together give a wanted total.
//
// Value arrays hold one entry per child of the node, or one entry for a node
// with its own curve and no children; quaternions are (x, y, z, w). Euler
// angles are degrees composed as XYZ rotation matrices, whatever rotation
// order the node has. In every form the output may be one of the inputs.
#pragma once

#include "kernel/containers/karraytemplate.h"
#include "kernel/time/ktime.h"

class KFCurveNode;

// Values a node's plain evaluation writes: one per curve of the tree, the
// node's own included. Walks without recursion.
int PlainValueCount(KFCurveNode* pNode);

// out = a composed with b by the node's layer type: b + a, b * a, the angles
// of R(b) * R(a) (b applied first), or a (x) b. Layer types above 4 leave
// out unchanged.
void AddValuesAlongLayerType(KFCurveNode* pNode, double* pOut, double* pA, double* pB);
void AddValuesAlongLayerType_KFCL_ADD(KFCurveNode* pNode, double* pOut, double* pA, double* pB);
void AddValuesAlongLayerType_KFCL_MULT(KFCurveNode* pNode, double* pOut, double* pA, double* pB);
void AddValuesAlongLayerType_KFCL_EULER_XYZ(KFCurveNode* pNode, double* pOut, double* pA, double* pB);
void AddValuesAlongLayerType_KFCL_QUAT(KFCurveNode* pNode, double* pOut, double* pA, double* pB);

// out = the inverse of v by the node's layer type. A multiplicative value of
// 0 has no inverse: it gives 0 (the pseudo-inverse), never an infinity.
void InverseValuesAlongLayerType(KFCurveNode* pNode, double* pOut, double* pValues);

// Composes into pAccumulated, in chain order, the plain values at pTime of
// the layers whose ids are listed (ascending; null for every layer), from
// list position pIndex on. The caller starts pAccumulated at the node's zero
// values and pIndex at 0.
void KFCurve_CandidateEvaluateInLayersRecursive(KFCurveNode* pNode, double* pAccumulated, KTime pTime,
                                                KArrayTemplate<int>* pLayerIDs, int pIndex, int* pLast);

// Appends the layers below pLayerID to pBelow and those above it (up to the
// next base layer) to pAbove; with a list, over the listed layers only.
void KFCurve_PrepareForSolving(KFCurveNode* pNode, KArrayTemplate<int>* pLayerIDs, int pLayerID,
                               KArrayTemplate<KFCurveNode*>& pBelow, KArrayTemplate<KFCurveNode*>& pAbove);

// The values the target layer needs at pTime so that below, target and
// above compose to pTotal. Euler results are brought next to pPrevious
// (null: no continuity). pLayerID is not used.
void KFCurve_CandidateSolveInLayers(KFCurveNode* pNode, double* pOut, double* pTotal, KTime pTime,
                                    KArrayTemplate<KFCurveNode*>& pBelow, KArrayTemplate<KFCurveNode*>& pAbove,
                                    int pLayerID, int* pLast, double* pPrevious);

// XYZ Euler angles turning the direction a->b into the direction a->c
// (three-value points). Returns 1.
int AxisAlignmentInEulerAngle(double* pA, double* pB, double* pC, double* pOut);
