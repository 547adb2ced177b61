// Metadata by field: the EXIF block without its location and serial numbers (in either byte
// order, nothing that stays moved, nothing left pointing at removed bytes), the XMP packet
// without chosen properties (still well-formed, malformed packets dropped whole), and what each
// choice keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/image_metadata.h"
#include "image/metadata_fields.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Field {
  uint16_t tag, type;
  Bytes value;  // in the block's byte order; a pointer's value is filled in by the layout
  int pointsTo = -1;
};

// Lays out a TIFF-structured block: the directories one after another from offset 8, each
// followed by its values; the first directory is IFD0.
struct Layout {
  bool bigEndian;
  std::vector<std::vector<Field>> directories;

  void Put(Bytes& b, size_t at, uint32_t v, int bytes) const {
    for (int i = 0; i < bytes; ++i)
      b[at + size_t(i)] = uint8_t(v >> (8 * (bigEndian ? bytes - 1 - i : i)));
  }
  Bytes Build() const {
    std::vector<size_t> starts;
    size_t at = 8;
    for (const auto& d : directories) {
      starts.push_back(at);
      at += 2 + 12 * d.size() + 4;
      for (const Field& f : d)
        if (f.value.size() > 4) at += (f.value.size() + 1) & ~size_t(1);
    }
    Bytes b(at, 0);
    b[0] = b[1] = bigEndian ? 'M' : 'I';
    Put(b, 2, 42, 2);
    Put(b, 4, 8, 4);
    for (size_t k = 0; k < directories.size(); ++k) {
      const auto& d = directories[k];
      size_t entry = starts[k] + 2, values = starts[k] + 2 + 12 * d.size() + 4;
      Put(b, starts[k], uint32_t(d.size()), 2);
      for (const Field& f : d) {
        const uint32_t unit = f.type == 3 ? 2 : f.type == 4 ? 4 : f.type == 5 ? 8 : 1;
        Put(b, entry, f.tag, 2);
        Put(b, entry + 2, f.type, 2);
        Put(b, entry + 4, f.pointsTo >= 0 ? 1 : uint32_t(f.value.size() / unit), 4);
        if (f.pointsTo >= 0) {
          Put(b, entry + 8, uint32_t(starts[size_t(f.pointsTo)]), 4);
        } else if (f.value.size() <= 4) {
          std::copy(f.value.begin(), f.value.end(), b.begin() + long(entry + 8));
        } else {
          Put(b, entry + 8, uint32_t(values), 4);
          std::copy(f.value.begin(), f.value.end(), b.begin() + long(values));
          values += (f.value.size() + 1) & ~size_t(1);
        }
        entry += 12;
      }
    }
    return b;
  }
};

Bytes Text(const std::string& s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

bool Contains(const Bytes& b, const std::string& s) {
  return std::search(b.begin(), b.end(), s.begin(), s.end()) != b.end();
}

// The tags of the directory at `offset` of a block.
std::vector<uint16_t> TagsAt(const Bytes& b, bool bigEndian, size_t offset) {
  auto u16 = [&](size_t at) {
    return uint16_t(bigEndian ? b[at] << 8 | b[at + 1] : b[at + 1] << 8 | b[at]);
  };
  std::vector<uint16_t> tags;
  for (size_t i = 0, n = u16(offset); i < n; ++i) tags.push_back(u16(offset + 2 + 12 * i));
  return tags;
}

// A camera's block: IFD0 (Make, Orientation, the EXIF and GPS pointers, Artist, the camera
// serial), the EXIF directory (date, serials, the maker's note), the GPS directory.
Layout CameraLayout(bool bigEndian) {
  const Bytes ptr(4, 0);
  const Bytes six = bigEndian ? Bytes{0, 6, 0, 0} : Bytes{6, 0, 0, 0};
  return {bigEndian,
          {{{271, 2, Text("PhoneMaker")},
            {274, 3, six},
            {315, 2, Text("Ann Artist")},
            {34665, 4, ptr, 1},
            {34853, 4, ptr, 2},
            {50735, 2, Text("CAMSERIAL-1")}},
           {{36867, 2, Text("2024:05:06 07:08:09")},
            {37500, 7, Text("MAKERNOTE-SERIAL-2")},
            {42033, 2, Text("BODYSERIAL-3")},
            {42037, 2, Text("LENSSERIAL-4")}},
           {{1, 2, Text("N")}, {2, 5, Bytes(24, 7)}, {29, 2, Text("GPSDATE-2024")}}}};
}

TEST(MetadataFields, LocationAndSerialsLeaveTheExifBlockInEitherByteOrder) {
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "MM" : "II");
    const Bytes exif = CameraLayout(bigEndian).Build();
    const Bytes out = ExifWithoutLocation(exif);
    ASSERT_EQ(out.size(), exif.size());  // nothing moved
    for (const char* gone : {"CAMSERIAL", "MAKERNOTE", "BODYSERIAL", "LENSSERIAL", "GPSDATE"})
      EXPECT_FALSE(Contains(out, gone)) << gone;
    // IFD0 lost the GPS pointer and the camera serial; the rest reads as before.
    EXPECT_EQ(TagsAt(out, bigEndian, 8), (std::vector<uint16_t>{271, 274, 315, 34665}));
    EXPECT_EQ(ExifOrientationOf(out), 6);
    const std::vector<ExifText> texts = ExifTextsOf(out);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "PhoneMaker");
    EXPECT_EQ(texts[1].text, "Ann Artist");
    // The EXIF directory keeps its date where it was.
    const size_t exifIfd = 8 + 2 + 6 * 12 + 4 + 12 + 12 + 12;
    EXPECT_EQ(TagsAt(out, bigEndian, exifIfd), (std::vector<uint16_t>{36867}));
    EXPECT_TRUE(Contains(out, "2024:05:06 07:08:09"));
    // A TIFF writer's copy of the directories has no GPS directory to point to.
    const TiffExifDirectories tiff = ExifDirectoriesForTiff(out, 10, 10, 1000, bigEndian);
    EXPECT_NE(tiff.exifOffset, 0u);
    EXPECT_EQ(tiff.gpsOffset, 0u);
  }
}

TEST(MetadataFields, HostileBlocksLoseTheirLocationOrAreDropped) {
  Layout layout = CameraLayout(false);
  Bytes exif = layout.Build();
  // A GPS pointer past the end: the pointer goes all the same.
  Bytes pastEnd = exif;
  const size_t gpsEntry = 8 + 2 + 4 * 12;
  pastEnd[gpsEntry + 8] = 0xF0;
  pastEnd[gpsEntry + 9] = 0xFF;
  const Bytes out = ExifWithoutLocation(pastEnd);
  EXPECT_EQ(TagsAt(out, false, 8), (std::vector<uint16_t>{271, 274, 315, 34665}));
  // Repeated pointers, each to its own GPS or EXIF directory: none of them is left to follow.
  const Bytes ptr(4, 0);
  const Layout repeated{false,
                        {{{271, 2, Text("PhoneMaker")},
                          {34665, 4, ptr, 1},
                          {34665, 4, ptr, 3},
                          {34853, 4, ptr, 2},
                          {34853, 4, ptr, 4}},
                         {{42033, 2, Text("BODYSERIAL-1")}},
                         {{29, 2, Text("GPSDATE-1")}},
                         {{42033, 2, Text("BODYSERIAL-2")}, {34853, 4, ptr, 4}},
                         {{29, 2, Text("GPSDATE-2")}}}};
  const Bytes cleaned = ExifWithoutLocation(repeated.Build());
  EXPECT_EQ(TagsAt(cleaned, false, 8), (std::vector<uint16_t>{271, 34665, 34665}));
  for (const char* gone : {"BODYSERIAL", "GPSDATE"}) EXPECT_FALSE(Contains(cleaned, gone)) << gone;
  EXPECT_EQ(ExifWithoutLocation(cleaned), cleaned);
  // A block that does not hold together is not kept.
  EXPECT_TRUE(ExifWithoutLocation(Bytes(exif.begin(), exif.begin() + 20)).empty());
  EXPECT_TRUE(ExifWithoutLocation({}).empty());
  Bytes badCount = exif;
  badCount[8] = 0xFF;
  EXPECT_TRUE(ExifWithoutLocation(badCount).empty());
}

std::string Packet(const std::string& description) {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
         description + "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

constexpr const char* kSpaces =
    " xmlns:exif=\"http://ns.adobe.com/exif/1.0/\""
    " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\""
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
    " xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\"";

std::string Description(const std::string& attributes, const std::string& body) {
  return std::string("<rdf:Description rdf:about=\"\"") + kSpaces + attributes + ">" + body +
         "</rdf:Description>";
}

TEST(MetadataFields, XmpLosesTheNamedPropertiesAndStaysWellFormed) {
  const std::string title = "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li>"
                            "</rdf:Alt></dc:title>";
  struct Case {
    const char* name;
    std::string in, out;  // out empty: the packet is dropped
  };
  const std::vector<Case> cases = {
      {"elements", Packet(Description("", "<exif:GPSLatitude>48,51.5N</exif:GPSLatitude>" +
                                              title + "<photoshop:City>Paris</photoshop:City>")),
       Packet(Description("", title))},
      {"attributes, in either quote",
       Packet(Description(" exif:GPSLongitude='2,17E' dc:format=\"image/jpeg\""
                          " photoshop:Country=\"France\"", "")),
       Packet(Description(" dc:format=\"image/jpeg\"", ""))},
      {"a structure with everything inside it, and an empty element",
       Packet(Description("", "<Iptc4xmpExt:LocationCreated><rdf:Bag><rdf:li "
                              "rdf:parseType=\"Resource\"><Iptc4xmpExt:City>Paris"
                              "</Iptc4xmpExt:City></rdf:li></rdf:Bag>"
                              "</Iptc4xmpExt:LocationCreated><exif:GPSAltitude/>" + title)),
       Packet(Description("", title))},
      {"another prefix for the same namespace",
       Packet("<rdf:Description xmlns:e=\"http://ns.adobe.com/exif/1.0/\" e:GPSLatitude=\"1\" "
              "e:ExposureTime=\"1/60\"/>"),
       Packet("<rdf:Description xmlns:e=\"http://ns.adobe.com/exif/1.0/\" "
              "e:ExposureTime=\"1/60\"/>")},
      {"comments stay", Packet("<!-- a note -->" + Description("", title)),
       Packet("<!-- a note -->" + Description("", title))},
      {"nothing else left", Packet(Description(" photoshop:City=\"Paris\"", "")), ""},
      {"an element left open", Packet(Description("", "<dc:title>")), ""},
      {"tags crossed", Packet(Description("", "<dc:title><dc:x></dc:title></dc:x>")), ""},
      {"an undeclared prefix", Packet(Description("", "<zz:Thing>1</zz:Thing>")), ""},
      {"a dropped element's end tag broken",
       Packet(Description("", "<photoshop:City>Paris/photoshop:City>" + title)), ""},
      {"a prefix declared by a sibling only",
       Packet("<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:a=\"1\"/>"
              "<rdf:Description dc:b=\"2\"/>"),
       ""},
      {"an attribute without quotes", Packet(Description(" dc:format=jpeg", "")), ""},
      {"an unfinished comment", Packet("<!-- " + Description("", title)), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes in(c.in.begin(), c.in.end());
    const Bytes out = XmpWithout(in, XmpLocationProperty);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.out);
  }
}

TEST(MetadataFields, EachChoiceKeepsItsShareOfTheMetadata) {
  const Bytes exif = CameraLayout(true).Build();
  const Bytes icc(200, 1);
  const std::string xmpText =
      Packet(Description(" photoshop:City=\"Paris\"",
                         "<dc:rights><rdf:Alt><rdf:li xml:lang=\"x-default\">(c) Ann</rdf:li>"
                         "</rdf:Alt></dc:rights><dc:title>T</dc:title>"));
  const Bytes xmp(xmpText.begin(), xmpText.end());
  const ImageMetadataPtr all = MakeMetadata(exif, icc, xmp);

  EXPECT_EQ(MetadataKept(all, MetadataKeep::All), all);
  EXPECT_EQ(MetadataKept(all, MetadataKeep::None), nullptr);

  const ImageMetadataPtr location = MetadataKept(all, MetadataKeep::NoLocation);
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(location->icc, icc);
  EXPECT_FALSE(Contains(location->exif, "GPSDATE"));
  EXPECT_EQ(ExifOrientationOf(location->exif), 6);
  EXPECT_FALSE(Contains(location->xmp, "Paris"));
  EXPECT_TRUE(Contains(location->xmp, "<dc:title>T</dc:title>"));

  const ImageMetadataPtr essentials = MetadataKept(all, MetadataKeep::Essentials);
  ASSERT_NE(essentials, nullptr);
  EXPECT_EQ(essentials->icc, icc);
  const std::vector<ExifText> texts = ExifTextsOf(essentials->exif);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Ann Artist");
  EXPECT_EQ(ExifOrientationOf(essentials->exif), 0);
  EXPECT_FALSE(Contains(essentials->exif, "2024:05:06"));
  EXPECT_TRUE(Contains(essentials->xmp, "(c) Ann"));
  EXPECT_FALSE(Contains(essentials->xmp, "dc:title"));
  EXPECT_FALSE(Contains(essentials->xmp, "Paris"));
  // Nothing essential at all: no metadata.
  EXPECT_EQ(MetadataKept(MakeMetadata(Bytes(exif.begin(), exif.begin() + 8), {}, {}),
                         MetadataKeep::Essentials),
            nullptr);

  EXPECT_TRUE(DropsOrientation(MetadataKeep::None));
  EXPECT_TRUE(DropsOrientation(MetadataKeep::Essentials));
  EXPECT_FALSE(DropsOrientation(MetadataKeep::NoLocation));
  EXPECT_FALSE(DropsOrientation(MetadataKeep::All));
}

}  // namespace
