/* tessil: streams, framed files, data chunks and CRC side files. docs/binary-files.md describes the bytes.
 *
 * Sizes stay below 2 GiB. An object is used by one thread at a time. Every file write makes its folders.
 */
#pragma once

#include "tessil/api/core.h"

/* Keeps memory that the library uses in place alive. `release` is called with `context` exactly once, on any thread,
 * when nothing uses the memory any more, also if the call that was given it fails. */
typedef struct TessilMemoryOwner {
    void (*release)(void* context);
    void* context;
} TessilMemoryOwner;

/* A chunk's handle with its length; both are 0 for none. */
typedef struct TessilChunk {
    TessilHandle handle;
    int32_t length;
} TessilChunk;

/* The head of a framed file. */
typedef struct TessilFileInfo {
    uint32_t ver;
    uint8_t tag[8];
    uint32_t fileIsLittleEndian;
    /* 0 stored as it is, 1 compressed. */
    uint32_t encrypt;
    /* The platform that the file was written for. */
    uint32_t resourceFeatures;
    /* Of the whole frame, head included. */
    uint32_t len;
    uint32_t crc;
    uint32_t headerMagic;
    int32_t uncompressedLen;
    int32_t compressedLen;
} TessilFileInfo;

/* Streams have a read and a write position. A failed read, write or seek sets the bad flag of its side. */

TESSIL_API TessilHandle AIO_Stream_New(int32_t capacity);
/* Copies the bytes. */
TESSIL_API TessilHandle AIO_Stream_NewWithData(const uint8_t* data, int32_t size);
/* Works on the bytes in place and cannot grow beyond them. */
TESSIL_API TessilHandle AIO_Stream_NewWithSharedData(uint8_t* data, int32_t size, TessilMemoryOwner owner);
/* Mode 1 opens the file for reading; mode 2 replaces it by an empty one that can be written and read. */
TESSIL_API TessilHandle AIO_Stream_NewWithLocalFile(const char* path, int32_t mode);
/* Reads a file of the package. The path is relative to its folder "streaming" and may not leave it. */
TESSIL_API TessilHandle AIO_Stream_NewWithAppAssetFile(const char* path);

TESSIL_API bool AIO_Stream_IsReadBad(TessilHandle stream);
TESSIL_API bool AIO_Stream_IsWriteBad(TessilHandle stream);
/* Takes a side back to the start and clears its bad flag. */
TESSIL_API void AIO_Stream_Reset(TessilHandle stream, bool resetRead, bool resetWrite);
TESSIL_API int32_t AIO_Stream_GetSize(TessilHandle stream);
TESSIL_API void AIO_Stream_SetSize(TessilHandle stream, int32_t size);
TESSIL_API int32_t AIO_Stream_Tellg(TessilHandle stream);
TESSIL_API int32_t AIO_Stream_Tellp(TessilHandle stream);
/* Origin 0 is the start, 1 the current position, 2 the end. */
TESSIL_API void AIO_Stream_Seekg(TessilHandle stream, int32_t offset, int32_t origin);
TESSIL_API void AIO_Stream_Seekp(TessilHandle stream, int32_t offset, int32_t origin);
/* Returns the number of bytes read. */
TESSIL_API int32_t AIO_Stream_ReadBytes(TessilHandle stream, uint8_t* buffer, int32_t count);
/* Reads `count` bytes of a memory stream by lending them, until the stream is next changed or released. Null, with
 * nothing read, for a file, for no bytes and for more than are left. */
TESSIL_API const uint8_t* AIO_Stream_ReadInPlace(TessilHandle stream, int32_t count);
/* 0 at the end. */
TESSIL_API uint8_t AIO_Stream_ReadByte(TessilHandle stream);
TESSIL_API void AIO_Stream_WriteBytes(TessilHandle stream, const uint8_t* bytes, int32_t count);
TESSIL_API void AIO_Stream_WriteByte(TessilHandle stream, uint8_t value);
/* The file is replaced whole or not at all. */
TESSIL_API bool AIO_Stream_WriteBytesToFile(TessilHandle stream, const char* path);
/* The length in UTF-8 bytes of the whole stream decoded as text. */
TESSIL_API int32_t AIO_Stream_GetTextCharCount(TessilHandle stream);
/* Copies that text, without a terminator, and returns the number of bytes copied. */
TESSIL_API int32_t AIO_Stream_CopyTextChars(TessilHandle stream, char* buffer, int32_t capacity);

/* The writer works at the stream's write position. Its failures show only as the stream's write-bad flag. */

TESSIL_API TessilHandle AIO_BinaryWriter_New(TessilHandle stream, int32_t resourcePlatform, bool isLittleEndian);
TESSIL_API void AIO_BinaryWriter_Destroy(TessilHandle writer);
TESSIL_API void AIO_BinaryWriter_BeginFile(TessilHandle writer, const uint8_t tag[8], uint32_t version,
                                           uint32_t encryptMethod);
TESSIL_API void AIO_BinaryWriter_EndFile(TessilHandle writer);
TESSIL_API void AIO_BinaryWriter_WriteUInt8(TessilHandle writer, uint8_t value);
TESSIL_API void AIO_BinaryWriter_WriteUInt16(TessilHandle writer, uint16_t value);
TESSIL_API void AIO_BinaryWriter_WriteUInt32(TessilHandle writer, uint32_t value);
TESSIL_API void AIO_BinaryWriter_WriteUInt64(TessilHandle writer, uint64_t value);
TESSIL_API void AIO_BinaryWriter_WriteSingle(TessilHandle writer, float value);
TESSIL_API void AIO_BinaryWriter_WriteDouble(TessilHandle writer, double value);
/* Both take `count` bytes of UTF-8. */
TESSIL_API void AIO_BinaryWriter_WriteString(TessilHandle writer, const char* text, uint64_t count);
TESSIL_API void AIO_BinaryWriter_WriteStringObsolete(TessilHandle writer, const char* text, uint64_t count);
TESSIL_API void AIO_BinaryWriter_WritePrimitiveArrayWithoutSize(TessilHandle writer, const void* elements,
                                                                uint64_t elementCount, uint32_t elementSize);
TESSIL_API void AIO_BinaryWriter_WriteDataChunk(TessilHandle writer, TessilHandle chunk);
TESSIL_API void AIO_BinaryWriter_WriteNativeObject(TessilHandle writer, TessilHandle object);

/* The reader works at the stream's read position and never reads ahead. Once the stream is read-bad, it gives zeros. */

TESSIL_API TessilHandle AIO_BinaryReader_New(TessilHandle stream);
TESSIL_API void AIO_BinaryReader_Destroy(TessilHandle reader);
/* A damaged frame makes the stream read-bad; `info` is all zero if there is not even a head. */
TESSIL_API void AIO_BinaryReader_BeginFile(TessilHandle reader, TessilFileInfo* info);
TESSIL_API void AIO_BinaryReader_EndFile(TessilHandle reader);
/* What remains of the innermost frame, or of the stream outside any. */
TESSIL_API int32_t AIO_BinaryReader_GetBytesLeft(TessilHandle reader);
TESSIL_API uint8_t AIO_BinaryReader_ReadUInt8(TessilHandle reader);
TESSIL_API uint16_t AIO_BinaryReader_ReadUInt16(TessilHandle reader);
TESSIL_API uint32_t AIO_BinaryReader_ReadUInt32(TessilHandle reader);
TESSIL_API uint64_t AIO_BinaryReader_ReadUInt64(TessilHandle reader);
TESSIL_API float AIO_BinaryReader_ReadSingle(TessilHandle reader);
TESSIL_API double AIO_BinaryReader_ReadDouble(TessilHandle reader);
/* Both read a string and return its length in UTF-8 bytes, or -1 for bad data. */
TESSIL_API int32_t AIO_BinaryReader_PreReadString(TessilHandle reader);
TESSIL_API int32_t AIO_BinaryReader_PreReadStringObsolete(TessilHandle reader);
/* Copies that string without a terminator; false if it does not fit. */
TESSIL_API bool AIO_BinaryReader_CopyLastString(TessilHandle reader, char* buffer, int32_t capacity);
TESSIL_API bool AIO_BinaryReader_ReadPrimitiveArrayWithoutSize(TessilHandle reader, void* elements,
                                                               uint64_t elementCount, uint32_t elementSize);
TESSIL_API TessilChunk AIO_BinaryReader_ReadDataChunk(TessilHandle reader);
TESSIL_API bool AIO_BinaryReader_ReadNativeObject(TessilHandle reader, TessilHandle object);
/* A memory stream of the file that the compressed frame just entered holds. */
TESSIL_API TessilHandle AIO_BinaryReader_ReadDecompressedFile(TessilHandle reader);

/* Objects of the library as whole framed files. */

TESSIL_API TessilChunk AIO_Serialization_SaveToDataChunk(TessilHandle object, int32_t resourcePlatform,
                                                         uint32_t encryptMethod, bool isLittleEndian);
TESSIL_API bool AIO_Serialization_LoadFromDataChunk(TessilHandle object, TessilHandle chunk);

/* Data chunks. */

/* Copies the bytes. */
TESSIL_API TessilChunk AIO_DataChunk_New(const uint8_t* data, int32_t length);
TESSIL_API TessilChunk AIO_DataChunk_NewWithSharedData(uint8_t* data, int32_t length, TessilMemoryOwner owner);
/* Keeps the file open, so that it survives the file's replacement or removal. */
TESSIL_API TessilChunk AIO_DataChunk_NewWithLocalFile(const char* path);
/* Shares the stream's bytes, but not its positions. */
TESSIL_API TessilChunk AIO_DataChunk_NewWithStream(TessilHandle stream);
/* The chunk's one stream. Without `refStream` it is only lent, for as long as the chunk lives. */
TESSIL_API TessilHandle AIO_DataChunk_GetMemoryStream(TessilHandle chunk, bool refStream);
TESSIL_API bool AIO_DataChunk_IsFileStream(TessilHandle chunk);
TESSIL_API bool AIO_DataChunk_IsCompressed(TessilHandle chunk);
/* Writes the bytes, unpacked if they are compressed, to a file with its CRC side file and returns a chunk of them,
 * which reads from that file if it has at least `fileThreshold` bytes and is held in memory otherwise. Bytes that are
 * not one intact framed file (its head's length and CRC), or do not unpack to one, are refused with a logged reason
 * and write nothing. */
TESSIL_API TessilChunk AIO_DataChunk_DecompressAndReopenFromCacheFile(TessilHandle chunk, const char* path,
                                                                      const char* crcPath, int32_t fileThreshold);
/* The file is replaced whole or not at all. */
TESSIL_API bool AIO_DataChunk_WriteBytesToFile(TessilHandle chunk, const char* path);

/* CRC-32 of all of a stream's bytes, wherever its positions are. */

TESSIL_API uint32_t Crc32_CalCrc32ForFile(TessilHandle stream);
/* Returns the CRC, or 0xFFFFFFFF on failure. */
TESSIL_API uint32_t Crc32_SaveFileBytesCrcFile(TessilHandle stream, const char* crcPath);
TESSIL_API bool Crc32_CheckFileBytesCrcFile(TessilHandle stream, const char* crcPath);
