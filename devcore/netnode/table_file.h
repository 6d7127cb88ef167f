#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "devcore/netnode/device_record.h"

// The device table file "netnode.tab": which devices the plug-in serves, with
// their keys and session periods. The host writes it piecewise through its
// device requests and asks for a restart; the plug-in only reads it.
//
// The table stands at a base of 0 or 2,048 (a preamble may precede it):
//    0  3  signature "QRD"
//    3  1  version (logged only)
//    4  4  covered length: the CRC register over that many bytes from the
//          base ends at 0 (the producer ends the range with the register)
//    8  4  number of records, 1 to 99,999
//   12  4  record size, at least 24
//   16  8  not interpreted
//   24     the records, inside the covered length
// Record:
//    0  4  id field: the low 24 bits are the device id
//    4 16  personal key; all zero stands for the installation's device key
//   20  4  session period in seconds; 0 stands for the configured time
//   24  6  hardware address, when the record size is 30 or more
namespace qardoa::devcore::netnode {

class device_table;

constexpr char table_signature[3] = {'Q', 'R', 'D'};
constexpr std::size_t table_header_size = 24;
constexpr std::size_t table_preamble = 2048;
constexpr uint32_t table_max_records = 99999;
constexpr std::size_t table_min_record = 24;
constexpr std::size_t table_hwaddr_record = 30;

namespace table_field {
constexpr std::size_t signature = 0, version = 3, covered = 4, records = 8, record_size = 12;
constexpr std::size_t rec_id = 0, rec_key = 4, rec_period = 20, rec_hwaddr = 24;
}  // namespace table_field
static_assert(table_field::record_size + 4 + 8 == table_header_size);
static_assert(table_field::rec_period + 4 == table_min_record);
static_assert(table_field::rec_hwaddr + 6 == table_hwaddr_record);

// The checked records of a table file's bytes.
struct table_records {
  const uint8_t* first = nullptr;
  uint32_t count = 0;
  uint32_t record_size = 0;
};

// Checks signature, length, check value, count and record size, logging the
// failure; the records, or none.
std::optional<table_records> check_table_bytes(const uint8_t* bytes, std::size_t size);

struct table_totals {
  int added = 0, modified = 0, kept = 0, removed = 0;
};

// Brings the table in line with the records: devices missing from them go,
// new ones come, changed ones are updated. Records with an all-zero key take
// the default key, or are skipped when there is none.
table_totals update_device_table(device_table& table, const table_records& records,
                                 const std::optional<key16>& default_key);

// Loads the file into the plug-in's device table: 0, or -1 after logging why.
int load_table_file(const std::string& path);

// The raw file access of the host's device requests. Bytes past the end read
// as 0; a write of length 0 cuts the file at the offset. 0, or -1 (logged).
int32_t read_table_bytes(const std::string& path, uint64_t offset, uint32_t length, uint8_t* out);
int32_t write_table_bytes(const std::string& path, uint64_t offset, uint32_t length,
                          const uint8_t* data);

// The installation key that stands in for all-zero record keys.
constexpr const char* device_key_name = "devicekey";

}  // namespace qardoa::devcore::netnode
