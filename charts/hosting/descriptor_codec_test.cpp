// Tests of the descriptor text: its exact encoding, chunking past ten entries and decoding.
#include "descriptor_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvik::chart {
namespace {

TEST(DescriptorCodec, EncodesOneChunkExactly) {
  const std::string chunk = encodeDescriptorChunk({{1, 10, "capteurFinCourseBas"}, {8, 0, "is_active_c2_m"}});
  EXPECT_EQ(chunk,
            "100 S1x2'type','srcId','name','auxInfo'"
            "{{M[1],M[10],T\"capteurFinCourseBas\",},{M[8],M[0],T\"is_active_c2_m\",}}");
}

TEST(DescriptorCodec, SplitsSeventeenEntriesIntoTenAndSeven) {
  std::vector<DescriptorEntry> entries;
  for (int i = 0; i < 17; ++i) entries.push_back({1, 100 + i, "d" + std::to_string(i)});
  const auto chunks = encodeDescriptor(entries);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_THAT(chunks[0], ::testing::StartsWith("100 S1x10'"));
  EXPECT_THAT(chunks[1], ::testing::StartsWith("100 S1x7'"));
  const auto second = decodeDescriptorChunk(chunks[1]);
  ASSERT_EQ(second->numel(), 7u);
  EXPECT_EQ(second->field(6, "srcId")->numberAt(0), 116.0);
  EXPECT_EQ(second->field(6, "name")->text(), "d16");
}

TEST(DescriptorCodec, DecodesFieldsInOrderWithEmptyAuxInfo) {
  const auto decoded = decodeDescriptorChunk(encodeDescriptorChunk({{9, 13, "is_Ouverture"}}));
  EXPECT_THAT(decoded->fieldNames(), ::testing::ElementsAre("type", "srcId", "name", "auxInfo"));
  EXPECT_EQ(decoded->rows(), 1u);
  EXPECT_EQ(decoded->field(0, "type")->numberAt(0), 9.0);
  EXPECT_EQ(decoded->field(0, "srcId")->numberAt(0), 13.0);
  EXPECT_EQ(decoded->field(0, "name")->text(), "is_Ouverture");
  EXPECT_TRUE(decoded->field(0, "auxInfo")->isEmpty());
}

TEST(DescriptorCodec, RefusesMalformedTextNamingTheOffset) {
  struct Case {
    const char* text;
    const char* offset;
  };
  const Case cases[] = {
      {"101 S1x1'type'{{M[1]}}", "offset 0"},
      {"100 S1x1'type'{{M[1}}", "offset 19"},
      {"100 S1x1'type'{{X}}", "offset 16"},
      {"100 S1x1'type'{{M[1]}}extra", "offset 22"},
  };
  for (const auto& c : cases) {
    try {
      decodeDescriptorChunk(c.text);
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const std::invalid_argument& refused) {
      EXPECT_THAT(refused.what(), ::testing::HasSubstr(c.offset)) << c.text;
    }
  }
}

}  // namespace
}  // namespace tarvik::chart
