#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <string>

#include "devcore/netnode/installation_keys.h"
#include "devcore/netnode/key_store.h"
#include "devcore/netnode/random_bytes.h"
#include "devcore/netnode/tests/netnode_test_support.h"

namespace qardoa::devcore::netnode {
namespace {

const key128 kSlotStoreKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                          0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
const key128 kOtherKey = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10,
                          0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};

key_record sample_record(uint8_t seed) {
  key_record r;
  for (std::size_t i = 0; i < r.session_key.size(); ++i) r.session_key[i] = static_cast<uint8_t>(seed + i);
  for (std::size_t i = 0; i < r.serial.size(); ++i) r.serial[i] = static_cast<uint8_t>(0xA0 + i);
  r.address = inet_addr("192.0.2.7");
  r.port = 40001;
  return r;
}

class KeyStore : public test::netnode_test {
 protected:
  KeyStore() : path_(dir_ / "netnode.db") { EXPECT_EQ(store_.open(path_, kSlotStoreKey), 0); }

  test::temp_dir dir_;
  std::string path_;
  key_store store_;
};

TEST(RandomBytes, TheRegisterStep) {
  random_state s = {1, 2, 3, 4, 5, 6, 7, 8, 0x81};
  // ((8 << 1) | (0x81 >> 7)) ^ 4 = 0x11 ^ 0x04
  EXPECT_EQ(random_step(s), 0x15);
  EXPECT_EQ(s, (random_state{0x15, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(RandomBytes, SeedsDifferBetweenStarts) {
  seed_random_bytes();
  std::string first;
  for (int i = 0; i < 16; ++i) first += static_cast<char>(random_byte());
  seed_random_bytes();
  std::string second;
  for (int i = 0; i < 16; ++i) second += static_cast<char>(random_byte());
  EXPECT_NE(first, second);
}

TEST_F(KeyStore, ProbeSequences) {
  EXPECT_EQ(first_probe_slot(1), 0u);
  EXPECT_EQ(first_probe_slot(0), 65535u);
  EXPECT_EQ(first_probe_slot(0x1000001), 0u);  // only the low 24 bits count
  // Device 0's record lands in slot 65535 of an empty store.
  ASSERT_EQ(store_.save_record(0, sample_record(1)), 0);
  key_slot_bytes plain{};
  EXPECT_EQ(store_.read_slot(65535, plain), key_ok);
  EXPECT_EQ(devcore::test::read_file(path_).size(), 65536u * 64u);
}

TEST_F(KeyStore, ASavedRecordIsFoundAgainWithItsFields) {
  ASSERT_EQ(store_.save_record(1234, sample_record(7)), 0);
  const auto found = store_.find_record(1234);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->number, 1234u);
  EXPECT_EQ(found->session_key, sample_record(7).session_key);
  EXPECT_EQ(found->serial, sample_record(7).serial);
  EXPECT_EQ(found->address, inet_addr("192.0.2.7"));
  EXPECT_EQ(found->port, 40001);
  EXPECT_FALSE(store_.find_record(1235));
  // The stored bytes are enciphered: the session key does not appear in clear.
  const std::string file = devcore::test::read_file(path_);
  const auto session_key = sample_record(7).session_key;
  const std::string key(session_key.begin(), session_key.end());
  EXPECT_EQ(file.find(key), std::string::npos);
}

TEST_F(KeyStore, SavingTwiceWritesTheSameSlot) {
  // Device 1 and 0x10001 share a probe sequence: 0x10001 goes to the second slot.
  ASSERT_EQ(store_.save_record(0x10001, sample_record(1)), 0);
  key_slot_bytes plain{};
  ASSERT_EQ(store_.read_slot(0, plain), key_ok);
  ASSERT_EQ(store_.save_record(1, sample_record(2)), 0);
  ASSERT_EQ(store_.read_slot(65536, plain), key_ok);
  EXPECT_EQ(decode_key_slot(plain).number, 1u);
  ASSERT_EQ(store_.save_record(1, sample_record(3)), 0);
  ASSERT_EQ(store_.read_slot(65536, plain), key_ok);
  EXPECT_EQ(decode_key_slot(plain).session_key, sample_record(3).session_key);
  EXPECT_EQ(store_.read_slot(131072, plain), key_unavailable);  // nothing written beyond
  EXPECT_EQ(store_.find_record(1)->session_key, sample_record(3).session_key);
}

TEST_F(KeyStore, EmptyShortAndForeignSlots) {
  key_slot_bytes plain{};
  EXPECT_EQ(store_.read_slot(0, plain), key_unavailable);  // beyond the end of the file
  ASSERT_EQ(store_.save_record(3, sample_record(1)), 0);
  EXPECT_EQ(store_.read_slot(0, plain), key_empty);
  EXPECT_EQ(store_.read_slot(key_slot_last + 1, plain), key_unavailable);

  store_.close();
  key_store other;
  ASSERT_EQ(other.open(path_, kOtherKey), 0);
  EXPECT_EQ(other.read_slot(2, plain), key_damaged);
  EXPECT_FALSE(other.find_record(3));
  // Saving overwrites the damaged slot.
  ASSERT_EQ(other.save_record(3, sample_record(9)), 0);
  EXPECT_EQ(other.read_slot(2, plain), key_ok);
}

TEST_F(KeyStore, AClosedStoreAnswersMinusOne) {
  store_.close();
  key_slot_bytes plain{};
  EXPECT_EQ(store_.read_slot(0, plain), key_unavailable);
  EXPECT_EQ(store_.save_record(5, sample_record(1)), key_unavailable);
  EXPECT_FALSE(store_.find_record(5));
}

TEST_F(KeyStore, AFullProbeSequenceHoldsNoRecordAndRefusesTheSave) {
  key_record other = sample_record(4);
  for (uint32_t slot = first_probe_slot(77); slot <= key_slot_last; slot += probe_step)
    ASSERT_EQ(store_.write_slot(slot, encode_key_slot(999, other)), 0);
  EXPECT_FALSE(store_.find_record(77));
  EXPECT_EQ(store_.save_record(77, sample_record(1)), key_unavailable);
}

TEST_F(KeyStore, ACorruptedByteMakesTheSlotDamaged) {
  ASSERT_EQ(store_.save_record(1, sample_record(1)), 0);
  std::string file = devcore::test::read_file(path_);
  file[10] = static_cast<char>(file[10] ^ 0x01);
  devcore::test::write_file(path_, file);
  key_slot_bytes plain{};
  EXPECT_EQ(store_.read_slot(0, plain), key_damaged);
  EXPECT_FALSE(store_.find_record(1));
}

class InstallationKeys : public test::netnode_test {
 protected:
  test::temp_dir dir_;
};

TEST_F(InstallationKeys, TheNamedEntryIsRead) {
  test::write_key_file(dir_.path(), "# keys\nmasterkey = 00000000000000000000000000000000\n"
                                    "  storekey =0123456789ABCDEF1032547698badcfe  \n");
  const auto key = read_installation_key(dir_.path(), "storekey");
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, kSlotStoreKey);
  EXPECT_FALSE(read_installation_key(dir_.path(), "devicekey"));
}

TEST_F(InstallationKeys, AFileOthersMayUseIsRefused) {
  for (const unsigned mode : {0640u, 0604u, 0620u}) {
    test::write_key_file(dir_.path(), "storekey = 0123456789abcdef1032547698badcfe\n", mode);
    EXPECT_FALSE(read_installation_key(dir_.path(), "storekey")) << std::oct << mode;
  }
  EXPECT_TRUE(log_.contains("group or others may use it"));
}

TEST_F(InstallationKeys, MalformedOrMissingEntries) {
  EXPECT_FALSE(read_installation_key(dir_.path(), "storekey"));  // no file
  test::write_key_file(dir_.path(), "storekey = 0123\n");
  EXPECT_FALSE(read_installation_key(dir_.path(), "storekey"));
  test::write_key_file(dir_.path(), "storekey = 0123456789abcdef1032547698badcfg\n");
  EXPECT_FALSE(read_installation_key(dir_.path(), "storekey"));
  EXPECT_TRUE(log_.contains("entry 'storekey' is not 32 hex digits"));
}

}  // namespace
}  // namespace qardoa::devcore::netnode
