// The image conversion functions the host side gives the toolkit's image
// converter: textures the host can read are embedded as TIFF images (setting
// 8) and turned back into their own format when a file carrying them is read.
#pragma once

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class ImageConverterBuffer;
class KVynSdkManager;

// One converter on the manager with the 18 host formats; a null manager or
// converter registers nothing.
void VynVeskRegisterImageConverters(KVynSdkManager* pManager);

// Mode 0 prepares pFileName for embedding, mode 1 restores an extracted
// converted file; 0 when handled, 1 otherwise.
int Convert(int pMode, KString& pFileName, ImageConverterBuffer& pBuffer);
int ConvertTif(int pMode, KString& pFileName, ImageConverterBuffer& pBuffer);
// Reads the image through the host into the buffer and replaces pFileName by
// a fresh temporary TIFF name; 0 on success, 1 otherwise.
int FillBuffer(ImageConverterBuffer& pBuffer, KString& pFileName);

}  // namespace vynsdk_400
