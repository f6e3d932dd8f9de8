/*
 * These tests check how MemoryStream fills, reads, shares and releases an IStream and the global
 * memory block under it. A stream created without data frees its own block, while a block filled
 * from given bytes is freed separately after its stream. Copies share one stream, which goes when
 * the last holder lets go. SeamRecorder logs the release calls, so the tests can check their
 * number and order, using the old pointers and handles only as values to compare.
 */
#include <gtest/gtest.h>

#include "graphics/objects/memory_stream.h"
#include "helpers/graphics_seam_recorder.h"

namespace {

// Reads the content through the IStream interface, as a second way to the bytes that ReadAll
// returns.
Bytes ReadThroughStream(IStream* stream) {
  Bytes out;
  LARGE_INTEGER zero = {};
  // Reading begins at the stream's current position, so it is first moved to the start.
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  uint8_t buffer[64];
  // At the end of the stream Read still succeeds but delivers 0 bytes, so the loop has to test the
  // count as well as the result.
  ULONG got = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &got)) && got) out.insert(out.end(), buffer, buffer + got);
  return out;
}

TEST(MemoryStream, CreateWithoutDataIsEmpty) {
  MemoryStream s;
  IStream* stream = s.Create();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(s.GetStream(), stream);
  EXPECT_NE(s.GetHGlobal(), nullptr);
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_TRUE(s.ReadAll().empty());
}

TEST(MemoryStream, CreateWithDataAndSize) {
  const Bytes data = {'a', 'b', 'c', 'd', 'e', 'f'};
  // The flag separates a size left out from a size of 0: without a size all six bytes are taken,
  // with 0 or -4 none are, yet the stream still exists.
  struct Case { int size; bool sizeGiven; Bytes want; } cases[] = {
      {0, false, data},
      {3, true, {'a', 'b', 'c'}},
      {6, true, data},
      {100, true, data},  // beyond the data: clamped to it
      {0, true, {}},
      {-4, true, {}},
  };
  for (const auto& c : cases) {
    MemoryStream s;
    IStream* stream = c.sizeGiven ? s.Create(data, c.size) : s.Create(data);
    ASSERT_NE(stream, nullptr) << c.size;
    EXPECT_EQ(s.GetSize(), static_cast<int>(c.want.size())) << c.size;
    EXPECT_EQ(s.ReadAll(), c.want) << c.size;
    EXPECT_EQ(ReadThroughStream(stream), c.want) << c.size;
  }
  MemoryStream empty;
  ASSERT_NE(empty.Create(Bytes()), nullptr);
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_TRUE(empty.ReadAll().empty());
}

TEST(MemoryStream, ReadAllAfterWriting) {
  MemoryStream s;
  IStream* stream = s.Create();
  const char text[] = "written by a save";
  ULONG wrote = 0;
  ASSERT_EQ(stream->Write(text, sizeof text - 1, &wrote), S_OK);
  // The text has 17 characters and sizeof counts 18 with the terminator, hence the - 1. ReadAll
  // returns all 17 although the write left the stream position at the end.
  EXPECT_EQ(s.ReadAll(), Bytes(text, text + sizeof text - 1));
  EXPECT_NE(s.LockedData(), nullptr);
}

TEST(MemoryStream, ReleaseOnFreshObjectCallsNothing) {
  // The recorder is set up before the inner block, so it also sees what the destructor does at the
  // end of that block.
  SeamRecorder seams;
  {
    MemoryStream s;
    s.Release();
    EXPECT_EQ(s.GetStream(), nullptr);
    EXPECT_EQ(s.GetHGlobal(), nullptr);
    EXPECT_TRUE(s.ReadAll().empty());
    EXPECT_EQ(s.GetSize(), 0);
  }
  EXPECT_TRUE(SeamRecorder::Calls().empty());
}

TEST(MemoryStream, ReleaseEmptiesTheObject) {
  MemoryStream s;
  s.Create(Bytes{1, 2, 3});
  s.Release();
  EXPECT_EQ(s.GetStream(), nullptr);
  EXPECT_EQ(s.GetHGlobal(), nullptr);
  s.Release();  // a second release does nothing
  EXPECT_EQ(s.GetStream(), nullptr);
}

TEST(MemoryStream, OwnedBlockGoesWithTheStreamOnce) {
  SeamRecorder seams;
  HGLOBAL block = nullptr;
  IStream* stream = nullptr;
  {
    MemoryStream s;
    stream = s.Create();
    // The handle is kept so that its fate can be checked after the object is gone.
    block = s.GetHGlobal();
    ULONG wrote = 0;
    stream->Write("xyz", 3, &wrote);
  }
  EXPECT_EQ(SeamRecorder::Count("stream", stream), 1);
  EXPECT_EQ(SeamRecorder::Count("globalfree"), 0);  // the stream freed its own block
  // GlobalFlags gives this value for a handle that is no longer valid, which shows the block is
  // gone although no separate free was recorded.
  EXPECT_EQ(GlobalFlags(block), static_cast<UINT>(GMEM_INVALID_HANDLE));
}

TEST(MemoryStream, FixedBlockIsFreedOnceAfterTheStream) {
  SeamRecorder seams;
  HGLOBAL block = nullptr;
  IStream* stream = nullptr;
  {
    MemoryStream s;
    stream = s.Create(Bytes{9, 8, 7});
    block = s.GetHGlobal();
  }
  EXPECT_EQ(SeamRecorder::Count("stream", stream), 1);
  EXPECT_EQ(SeamRecorder::Count("globalfree", block), 1);
  // The stream works on the block's memory until its release, so the block may only be freed after
  // it.
  EXPECT_LT(SeamRecorder::IndexOf("stream", stream), SeamRecorder::IndexOf("globalfree", block));
}

TEST(MemoryStream, CreateTwiceReleasesTheFirst) {
  SeamRecorder seams;
  MemoryStream s;
  IStream* first = s.Create(Bytes{1, 2});
  HGLOBAL firstBlock = s.GetHGlobal();
  ASSERT_NE(s.Create(Bytes{3, 4, 5}), nullptr);
  // Exactly the first stream and its block went (the platform may hand the same addresses out again).
  ASSERT_EQ(SeamRecorder::Calls().size(), 2u);
  EXPECT_EQ(SeamRecorder::Count("stream", first), 1);
  EXPECT_EQ(SeamRecorder::Count("globalfree", firstBlock), 1);
  EXPECT_EQ(s.ReadAll(), (Bytes{3, 4, 5}));
}

TEST(MemoryStream, CopiesShareAndReleaseOnce) {
  SeamRecorder seams;
  IStream* stream = nullptr;
  HGLOBAL block = nullptr;
  {
    MemoryStream a;
    stream = a.Create(Bytes{1, 2, 3, 4});
    block = a.GetHGlobal();
    MemoryStream b(a);
    MemoryStream c;
    c.Create();
    // The pointer is saved because the assignment below replaces it in c.
    IStream* cStream = c.GetStream();
    c = b;  // c lets go of its own stream first
    EXPECT_EQ(SeamRecorder::Count("stream", cStream), 1);
    EXPECT_EQ(c.GetStream(), stream);
    a.Release();
    EXPECT_EQ(SeamRecorder::Count("stream", stream), 0);  // b and c still hold it
    EXPECT_EQ(b.ReadAll(), (Bytes{1, 2, 3, 4}));
  }
  // Three objects held the stream, but it is released once, when b and c end with the block.
  EXPECT_EQ(SeamRecorder::Count("stream", stream), 1);
  EXPECT_EQ(SeamRecorder::Count("globalfree", block), 1);
}

TEST(MemoryStream, AttachTakesTheCallersReference) {
  SeamRecorder seams;
  IStream* stream = nullptr;
  // TRUE makes the stream free its block on its last release, which is why no separate free may be
  // counted at the end.
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  HGLOBAL under = nullptr;
  GetHGlobalFromStream(stream, &under);
  {
    MemoryStream s;
    EXPECT_TRUE(s.Attach(stream));
    EXPECT_EQ(s.GetStream(), stream);
    EXPECT_EQ(s.GetHGlobal(), under);
    // Attaching null reports failure but still lets go of the stream held so far. The object's
    // later destruction must not release it again, so the count below stays at one.
    EXPECT_FALSE(s.Attach(nullptr));
    EXPECT_EQ(s.GetStream(), nullptr);
  }
  EXPECT_EQ(SeamRecorder::Count("stream", stream), 1);
  EXPECT_EQ(SeamRecorder::Count("globalfree"), 0);
}

}  // namespace
