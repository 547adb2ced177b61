#include "image/codecs/jpeg_stream.h"

#include <cstring>

namespace {

void JpegErrorExit(j_common_ptr cinfo) {
  JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, manager->message);
  longjmp(manager->jump, 1);
}

// Level -1 is a warning; levels 0 and up are trace messages, which are not kept.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  JpegErrorManager* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (manager->warning[0] == '\0') (*cinfo->err->format_message)(cinfo, manager->warning);
  ++cinfo->err->num_warnings;
}

void JpegSilentOutput(j_common_ptr) {}

using Stream = ImageJPG::JpegStream;

Stream* SourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<Stream*>(cinfo->src); }
Stream* DestinationOf(j_compress_ptr cinfo) { return reinterpret_cast<Stream*>(cinfo->dest); }

void InitSource(j_decompress_ptr cinfo) { SourceOf(cinfo)->startOfFile = true; }

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  Stream* s = SourceOf(cinfo);
  size_t n = s->file->ReadItems(s->buffer, 1, Stream::kBufferSize);
  if (n == 0) {
    if (s->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // A fake end-of-image marker lets the library finish with what it has.
    s->buffer[0] = JOCTET(0xFF);
    s->buffer[1] = JOCTET(JPEG_EOI);
    n = 2;
  }
  s->source.next_input_byte = s->buffer;
  s->source.bytes_in_buffer = n;
  s->startOfFile = false;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  Stream* s = SourceOf(cinfo);
  while (count > long(s->source.bytes_in_buffer)) {
    count -= long(s->source.bytes_in_buffer);
    FillInputBuffer(cinfo);  // never returns FALSE (no suspension)
  }
  s->source.next_input_byte += size_t(count);
  s->source.bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

void InitDestination(j_compress_ptr cinfo) {
  Stream* s = DestinationOf(cinfo);
  s->destination.next_output_byte = s->buffer;
  s->destination.free_in_buffer = Stream::kBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  Stream* s = DestinationOf(cinfo);
  if (s->file->WriteItems(s->buffer, 1, Stream::kBufferSize) != Stream::kBufferSize)
    ERREXIT(cinfo, JERR_FILE_WRITE);
  s->destination.next_output_byte = s->buffer;
  s->destination.free_in_buffer = Stream::kBufferSize;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  Stream* s = DestinationOf(cinfo);
  size_t count = Stream::kBufferSize - s->destination.free_in_buffer;
  if (count > 0 && s->file->WriteItems(s->buffer, 1, count) != count)
    ERREXIT(cinfo, JERR_FILE_WRITE);
  if (!s->file->FlushOut() || s->file->ErrorState() != 0) ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

jpeg_error_mgr* JpegInstallErrors(JpegErrorManager* manager) {
  jpeg_error_mgr* err = jpeg_std_error(&manager->pub);
  err->error_exit = JpegErrorExit;
  err->emit_message = JpegEmitMessage;
  err->output_message = JpegSilentOutput;
  manager->message[0] = '\0';
  manager->warning[0] = '\0';
  return err;
}

void ImageJPG::JpegStream::AttachSource(j_decompress_ptr cinfo, JpegStream* stream,
                                        ByteStream* file) {
  std::memset(&stream->source, 0, sizeof(stream->source));
  stream->file = file;
  stream->startOfFile = true;
  stream->source.init_source = InitSource;
  stream->source.fill_input_buffer = FillInputBuffer;
  stream->source.skip_input_data = SkipInputData;
  stream->source.resync_to_restart = jpeg_resync_to_restart;
  stream->source.term_source = TermSource;
  stream->source.bytes_in_buffer = 0;
  stream->source.next_input_byte = nullptr;
  cinfo->src = &stream->source;
}

void ImageJPG::JpegStream::AttachDestination(j_compress_ptr cinfo, JpegStream* stream,
                                             ByteStream* file) {
  std::memset(&stream->destination, 0, sizeof(stream->destination));
  stream->file = file;
  stream->destination.init_destination = InitDestination;
  stream->destination.empty_output_buffer = EmptyOutputBuffer;
  stream->destination.term_destination = TermDestination;
  cinfo->dest = &stream->destination;
}
