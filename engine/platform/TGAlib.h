#pragma once

namespace kite {

enum
{
    TGA_OK,
    TGA_ERROR_FILE_OPEN,
    TGA_ERROR_READING_FILE,
    TGA_ERROR_INDEXED_COLOR,
    TGA_ERROR_MEMORY,
    TGA_ERROR_UNSUPPORTED_TYPE,
};

// A decoded TGA picture. Allocated with malloc; tgaDestroy frees it with its pixels.
typedef struct sImageTGA
{
    int status;
    unsigned char type;
    unsigned char pixelDepth;
    signed short width;
    signed short height;
    unsigned char* imageData;
    int flipped;
} tImageTGA;

// Reads the header fields; false when the buffer is shorter than a header.
bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, tImageTGA* info);
// Copies the raw pixels into info->imageData (allocated by the caller) and swaps BGR(A) to RGB(A).
bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, tImageTGA* info);
// Reverses the row order; leaves the rows as they are when it cannot allocate a row buffer.
void tgaFlipImage(tImageTGA* info);
// Parses a whole file held in memory; null for null bytes, otherwise a record whose status tells the outcome.
tImageTGA* tgaLoadBuffer(const unsigned char* buffer, long size);
// Reads and parses a file; null when it cannot be read.
tImageTGA* tgaLoad(const char* filename);
void tgaDestroy(tImageTGA* info);

} // namespace kite
