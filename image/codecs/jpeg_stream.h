// libjpeg glue of the JPEG codec: the data source and destination over a ByteStream and the
// error manager that turns libjpeg's fatal errors into a longjmp back to the codec.
//
// Everything here is plain C data: libjpeg's error exit leaves the library's frames and the
// callbacks below with longjmp, so no object with a destructor may live in those frames.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "image/codecs/image_jpg.h"

// Fatal errors format libjpeg's message into `message` and jump to `jump`. The first warning
// (damage the library recovered from, such as a file cut short or corrupt entropy data) is
// formatted into `warning`; trace output is dropped.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  char warning[JMSG_LENGTH_MAX];
};
// Installs the manager into a compression or decompression object (before jpeg_create_*).
jpeg_error_mgr* JpegInstallErrors(JpegErrorManager* manager);

class ImageJPG::JpegStream {
 public:
  static constexpr size_t kBufferSize = 4096;

  // Source: up to 4096 bytes per fill; an empty file raises libjpeg's empty-input error, a file
  // that ends early gets the premature-end warning and a fake end-of-image marker.
  static void AttachSource(j_decompress_ptr cinfo, JpegStream* stream, ByteStream* file);
  // Destination: full 4096-byte buffers written in one piece; at the end the rest is written,
  // the file flushed and its error state checked. A short write raises the file-write error.
  static void AttachDestination(j_compress_ptr cinfo, JpegStream* stream, ByteStream* file);

  union {
    jpeg_source_mgr source;
    jpeg_destination_mgr destination;
  };
  ByteStream* file = nullptr;
  bool startOfFile = true;
  JOCTET buffer[kBufferSize];
};
