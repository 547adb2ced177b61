#include "image/metadata_fields.h"

#include <cstring>
#include <map>
#include <utility>

#include "image/exif_tags.h"
#include "image/image_metadata.h"

namespace {

constexpr const char* kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kXml = "http://www.w3.org/XML/1998/namespace";

struct Attribute {
  std::string name;
  size_t begin, end;  // from the blank in front of the name to after the closing quote
};

// One piece of the packet: text, a start or end tag, or anything else copied as it is
// (processing instructions, comments, CDATA).
struct Token {
  enum Kind { Text, Start, End } kind = Text;
  size_t begin = 0, end = 0;
  std::string name;
  std::vector<Attribute> attributes;
  bool selfClosing = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameChar(char c) {
  return !IsBlank(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'';
}

// Splits the packet into tokens; false when it is not well-formed enough to edit.
bool Tokenize(const std::string& in, std::vector<Token>& tokens) {
  const size_t n = in.size();
  size_t at = 0;
  auto until = [&](size_t from, const char* close, size_t& end) {
    const size_t found = in.find(close, from);
    if (found == std::string::npos) return false;
    end = found + std::strlen(close);
    return true;
  };
  while (at < n) {
    Token t;
    t.begin = at;
    if (in[at] != '<') {
      const size_t next = in.find('<', at);
      t.end = next == std::string::npos ? n : next;
    } else if (in.compare(at, 2, "<?") == 0) {
      if (!until(at + 2, "?>", t.end)) return false;
    } else if (in.compare(at, 4, "<!--") == 0) {
      if (!until(at + 4, "-->", t.end)) return false;
    } else if (in.compare(at, 9, "<![CDATA[") == 0) {
      if (!until(at + 9, "]]>", t.end)) return false;
    } else if (in.compare(at, 2, "<!") == 0) {
      // A document type without an internal subset.
      const size_t close = in.find('>', at);
      if (close == std::string::npos || in.find('[', at) < close) return false;
      t.end = close + 1;
    } else if (in.compare(at, 2, "</") == 0) {
      t.kind = Token::End;
      size_t p = at + 2;
      while (p < n && IsNameChar(in[p])) ++p;
      t.name = in.substr(at + 2, p - at - 2);
      while (p < n && IsBlank(in[p])) ++p;
      if (t.name.empty() || p >= n || in[p] != '>') return false;
      t.end = p + 1;
    } else {
      t.kind = Token::Start;
      size_t p = at + 1;
      while (p < n && IsNameChar(in[p])) ++p;
      t.name = in.substr(at + 1, p - at - 1);
      if (t.name.empty()) return false;
      for (;;) {
        const size_t blank = p;
        while (p < n && IsBlank(in[p])) ++p;
        if (p >= n) return false;
        if (in[p] == '>') break;
        if (in.compare(p, 2, "/>") == 0) {
          t.selfClosing = true;
          ++p;
          break;
        }
        if (blank == p) return false;  // attributes are separated by blanks
        const size_t nameBegin = p;
        while (p < n && IsNameChar(in[p])) ++p;
        Attribute a{in.substr(nameBegin, p - nameBegin), blank, 0};
        while (p < n && IsBlank(in[p])) ++p;
        if (a.name.empty() || p >= n || in[p] != '=') return false;
        ++p;
        while (p < n && IsBlank(in[p])) ++p;
        if (p >= n || (in[p] != '"' && in[p] != '\'')) return false;
        const size_t close = in.find(in[p], p + 1);
        if (close == std::string::npos || in.find('<', p + 1) < close) return false;
        p = close + 1;
        a.end = p;
        t.attributes.push_back(std::move(a));
      }
      t.end = p + 1;
    }
    tokens.push_back(std::move(t));
    at = tokens.back().end;
  }
  return true;
}

std::pair<std::string, std::string> Split(const std::string& name) {
  const size_t colon = name.find(':');
  if (colon == std::string::npos) return {"", name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

}  // namespace

std::vector<uint8_t> XmpWithout(const std::vector<uint8_t>& xmp, const XmpPropertyTest& drop) {
  const std::string in(xmp.begin(), xmp.end());
  std::vector<Token> tokens;
  if (in.find('\0') != std::string::npos || !Tokenize(in, tokens)) return {};

  // The open elements, each with the namespaces it declares (in scope for it and what is
  // inside it).
  struct Open {
    std::string name;
    std::map<std::string, std::string> spaces;
    bool description = false;
    bool property = false;
  };
  std::vector<Open> open;
  auto uriOf = [&](const std::string& prefix, std::string& uri) {
    if (prefix == "xml") {
      uri = kXml;
      return true;
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
      const auto found = it->spaces.find(prefix);
      if (found != it->spaces.end()) {
        uri = found->second;
        return true;
      }
    }
    return false;
  };
  int insideProperty = 0;  // open property elements: what is inside one is its value
  size_t dropped = 0;      // while above 0, the depth of the dropped element being skipped
  bool anyProperty = false;
  std::string out;
  out.reserve(in.size());
  for (const Token& t : tokens) {
    if (t.kind == Token::Text) {
      if (dropped == 0) out.append(in, t.begin, t.end - t.begin);
      continue;
    }
    if (t.kind == Token::End) {
      if (open.empty() || open.back().name != t.name) return {};
      if (open.back().property) --insideProperty;
      open.pop_back();
      if (dropped == 0) out.append(in, t.begin, t.end - t.begin);
      else if (open.size() < dropped) dropped = 0;
      continue;
    }
    Open element;
    element.name = t.name;
    for (const Attribute& a : t.attributes) {
      std::string prefix;
      if (a.name.compare(0, 6, "xmlns:") == 0) prefix = a.name.substr(6);
      else if (a.name != "xmlns") continue;
      const size_t valueAt = in.find_first_of("\"'", in.find('=', a.begin)) + 1;
      element.spaces[prefix] = in.substr(valueAt, a.end - 1 - valueAt);
    }
    open.push_back(std::move(element));
    Open& self = open.back();
    if (dropped > 0) {
      // Inside a dropped property: only checked to be well-formed.
      if (t.selfClosing) open.pop_back();
      continue;
    }
    const auto [prefix, local] = Split(t.name);
    std::string uri;
    if (!uriOf(prefix, uri)) return {};
    const bool property = open.size() >= 2 && open[open.size() - 2].description &&
                          insideProperty == 0;
    if (property && drop(uri, local)) {
      if (t.selfClosing) open.pop_back();
      else dropped = open.size();
      continue;
    }
    anyProperty = anyProperty || property;
    self.description = uri == kRdf && local == "Description";
    self.property = property;
    size_t at = t.begin;
    for (const Attribute& a : t.attributes) {
      out.append(in, at, a.begin - at);
      at = a.end;
      const auto [attributePrefix, attributeLocal] = Split(a.name);
      const bool declaration = a.name == "xmlns" || attributePrefix == "xmlns";
      bool droppedAttribute = false;
      if (self.description && insideProperty == 0 && !declaration && !attributePrefix.empty()) {
        std::string attributeUri;
        if (!uriOf(attributePrefix, attributeUri)) return {};
        if (attributeUri != kRdf && attributeUri != kXml) {
          droppedAttribute = drop(attributeUri, attributeLocal);
          anyProperty = anyProperty || !droppedAttribute;
        }
      }
      if (!droppedAttribute) out.append(in, a.begin, a.end - a.begin);
    }
    out.append(in, at, t.end - at);
    if (t.selfClosing) open.pop_back();
    else if (property) ++insideProperty;
  }
  if (!open.empty() || !anyProperty) return {};
  return std::vector<uint8_t>(out.begin(), out.end());
}

bool XmpLocationProperty(const std::string& uri, const std::string& name) {
  if (uri == "http://ns.adobe.com/exif/1.0/") return name.compare(0, 3, "GPS") == 0;
  if (uri == "http://cipa.jp/exif/1.0/")
    return name == "BodySerialNumber" || name == "LensSerialNumber";
  if (uri == "http://ns.adobe.com/exif/1.0/aux/")
    return name == "SerialNumber" || name == "LensSerialNumber";
  if (uri == "http://ns.adobe.com/photoshop/1.0/")
    return name == "City" || name == "State" || name == "Country";
  if (uri == "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/")
    return name == "Location" || name == "CountryCode";
  if (uri == "http://iptc.org/std/Iptc4xmpExt/2008-02-29/")
    return name == "LocationCreated" || name == "LocationShown";
  return false;
}

bool XmpEssentialProperty(const std::string& uri, const std::string& name) {
  if (uri == "http://purl.org/dc/elements/1.1/") return name == "creator" || name == "rights";
  return uri == "http://ns.adobe.com/xap/1.0/rights/";
}

bool DropsOrientation(MetadataKeep keep) {
  return keep == MetadataKeep::None || keep == MetadataKeep::Essentials;
}

ImageMetadataPtr MetadataKept(const ImageMetadataPtr& metadata, MetadataKeep keep) {
  if (!metadata || keep == MetadataKeep::All) return metadata;
  if (keep == MetadataKeep::None) return nullptr;
  const ImageMetadata& m = *metadata;
  std::vector<uint8_t> exif, xmp;
  if (keep == MetadataKeep::NoLocation) {
    if (!m.exif.empty()) exif = ExifWithoutLocation(m.exif);
    if (!m.xmp.empty()) xmp = XmpWithout(m.xmp, XmpLocationProperty);
  } else {
    std::vector<ExifText> texts;
    for (ExifText& t : ExifTextsOf(m.exif))
      if (t.tag == exif::kTagArtist || t.tag == exif::kTagCopyright) texts.push_back(std::move(t));
    exif = ExifFromTexts(texts);
    if (!m.xmp.empty())
      xmp = XmpWithout(m.xmp, [](const std::string& uri, const std::string& name) {
        return !XmpEssentialProperty(uri, name);
      });
  }
  return MakeMetadata(std::move(exif), m.icc, std::move(xmp));
}
