// The desktop's shared thumbnail cache: thumbnails that file managers and viewers keep under
// $XDG_CACHE_HOME/thumbnails (~/.cache/thumbnails when that is unset or not absolute), in
// `normal` (at most 128 pixels a side) and `large` (at most 256). Each entry is a PNG named by
// the lower-case hex MD5 of the file's URI, carrying the text chunks Thumb::URI (the URI) and
// Thumb::MTime (the file's modification time in whole seconds); an entry whose Thumb::MTime is
// not the file's is stale and is made again. A file that cannot be read gets an entry under
// fail/tessaly/, so that it is not decoded again until it changes. Entries are written to a
// temporary file in their folder and renamed into place, readable by the user only (0600) in
// folders only the user may enter (0700).
#pragma once

#include <string>

class Image;

enum class ThumbnailSize { Normal = 128, Large = 256 };

// The file URI of a path (made absolute from the working folder when relative, "." and ".."
// removed): file:// and the path with every byte percent-encoded except letters, digits,
// "-._~", "!$&'()*+,;=:@" and "/".
std::string FileUri(const std::string& path);

// $XDG_CACHE_HOME/thumbnails, or $HOME/.cache/thumbnails.
std::string ThumbnailCacheRoot();
// The entry of a URI in the cache of that size, and its failure entry.
std::string ThumbnailEntryPath(const std::string& uri, ThumbnailSize size);
std::string ThumbnailFailurePath(const std::string& uri);

// The value of a text chunk (tEXt, or an uncompressed iTXt) with this key in PNG bytes;
// false when the bytes hold none.
bool PngTextValue(const std::string& png, const char* key, std::string& value);

enum class ThumbnailOutcome {
  FromCache,  // a valid entry was there (made by this program or another)
  Made,       // decoded from the file and stored
  MadeNotStored,  // decoded, but the cache could not be written (error says why)
  Failed,     // the file could not be read (now, or when its failure entry was written)
};

struct ThumbnailResult {
  ThumbnailOutcome outcome = ThumbnailOutcome::Failed;
  std::string error;
};

// The thumbnail of the file at `path` at most `size` pixels a side, from the cache when a
// valid entry is there, else decoded (shrunk on load where the reader can) and stored.
ThumbnailResult LoadThumbnail(const std::string& path, ThumbnailSize size, Image& thumbnail);
