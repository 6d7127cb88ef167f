// Writes the seed corpus of every target into <folder>/<target>/ with the project's own
// encoders: valid archives, messages, frames and texts that the fuzzers then mutate.
// Run once when a target or a format changes: fuzz_make_seeds fuzz/corpus
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devcore/bip/cipher_key.h"
#include "devcore/bip/cipher_method.h"
#include "devcore/bip/frame_format.h"
#include "devcore/bip/le_bytes.h"
#include "devcore/core/conf_builder.h"
#include "devcore/core/conf_json.h"
#include "devcore/core/conf_record.h"
#include "devcore/core/confio_service.h"
#include "devcore/core/packet_intake.h"
#include "devcore/core/pconfig_store.h"
#include "devcore/core/runtime_log.h"
#include "devcore/netnode/crc_register.h"
#include "devcore/netnode/key_store.h"
#include "devcore/netnode/packet_cipher.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/tests/device_codec.h"
#include "framework/archive/anf_file.h"
#include "framework/archive/gnz_file.h"
#include "framework/archive/ual_file.h"
#include "framework/base/date_time.h"
#include "platform/ravix/runtime_packets.h"
#include "framework/compress/compressors.h"
#include "framework/compress/synlz.h"
#include "framework/config/properties_file.h"
#include "framework/corra/corra_kernel_transit.h"
#include "framework/corra/corra_msg.h"
#include "framework/kernelsvc/crossfmt.h"
#include "framework/xml/xml_text.h"
#include "kernel/objcache/zorvi_module_conf.h"
#include "helpers/qrdaux/date_time.h"
#include "kernel/globals/compressed_frame.h"
#include "helpers/qrdaux/elog_file.h"
#include "helpers/qrdaux/elog_reader.h"
#include "fuzz/fuzz_support.h"
#include "platform/corra/frame.h"

using namespace qardoa;
namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;

namespace {

fs::path gOut;

void Seed(const std::string& Target, const std::string& Name, const TBytes& Bytes) {
  fs::create_directories(gOut / Target);
  std::ofstream out(gOut / Target / Name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
}

TBytes Of(std::string_view Text) { return TBytes(Text.begin(), Text.end()); }

TBytes ReadBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Any byte vector: frames come in the frame layer's own uninitialised buffers.
template <typename TVector>
void Append(TBytes& To, const TVector& Bytes) { To.insert(To.end(), Bytes.begin(), Bytes.end()); }

TBytes Datagram(TCorraMsg& Msg) {
  std::uint32_t length = 0;
  const std::uint8_t* b = Msg.GetBuffer(length);
  return TBytes(b, b + length);
}

TBytes Body(TCorraMsg& Msg) {
  TBytes body;
  Msg.CopyTo(body);
  return body;
}

TBytes Qrdgz(const std::string& Plain, TCompressor Kind = cQrdgz) {
  std::istringstream in(Plain);
  std::ostringstream out;
  CompressStream(in, out, Kind);
  return Of(out.str());
}

const std::string kText = "Тревога: зона 3, шлейф 12 — нарушение. Alarm zone 3 loop 12 open. "
                          "Тревога: зона 3, шлейф 12 — нарушение. Alarm zone 3 loop 12 open.";

void CorraSeeds() {
  TCorraMsg msg;
  msg.Create(0x0123);
  msg.PutInteger(42).PutString("Пульт 1").PutLongInt(-5).PutByte(7);
  TBytes fields{4, 5, 11, 6, 1};
  Append(fields, Datagram(msg));
  Seed("corra_msg", "fields", fields);

  TCorraMsg packed;
  packed.Create(0x0200);
  const TBytes z = Qrdgz(kText);
  packed.PutBuffer(z.data(), static_cast<std::int64_t>(z.size()));
  TBytes compressed{2, 18, 16};
  Append(compressed, Datagram(packed));
  Seed("corra_msg", "compressed", compressed);

  TCorraMsg nop;
  nop.Create(crrNopQuery);
  TBytes bare{0};
  Append(bare, Datagram(nop));
  Seed("corra_msg", "nop", bare);

  // Two parts of one code and a get.
  TBytes steps;
  for (const char* part : {"first part;", "second part"}) {
    TCorraMsg m;
    m.Create(0x0300, std::string_view(part));
    const TBytes d = Datagram(m);
    steps.push_back(1 | (1 << 1));
    steps.push_back(static_cast<std::uint8_t>(d.size()));
    steps.push_back(static_cast<std::uint8_t>(d.size() >> 8));
    Append(steps, d);
  }
  steps.push_back(1 << 1);
  Seed("corra_assbuffer", "two_parts", steps);

  TCorraMsg inner;
  inner.Create(0x0456);
  inner.PutString("к объекту").PutInteger(9);
  TCorraMsg envelope;
  envelope.Create(kKernelTransitCode);
  envelope.PutCardinal(77).PutInteger(0).PutByte(kKernelTransitVersion);
  envelope.PutCardinal(12).PutSmallInt(3).PutLongInt(0x0100007F).PutInteger(5410).PutInteger(0);
  const TBytes innerBytes = Datagram(inner);
  envelope.PutData(innerBytes.data(), static_cast<std::uint32_t>(innerBytes.size()));
  Seed("corra_kernel_transit", "forwarded", Body(envelope));
  TCorraMsg failed;
  failed.Create(kKernelTransitCode);
  failed.PutCardinal(78).PutInteger(3).PutByte(kKernelTransitVersion);
  failed.PutCardinal(12).PutSmallInt(3).PutSmallInt(0x0456);
  Seed("corra_kernel_transit", "failed", Body(failed));

  for (std::uint8_t chunk : {0, 16, 255}) {
    TBytes stream{chunk};
    Append(stream, corra::MakeFrame(innerBytes.data(), static_cast<std::uint32_t>(innerBytes.size())));
    Append(stream, corra::MakeFrame(kText.data(), 40));
    Seed("corra_frame", "frames_" + std::to_string(chunk), stream);
  }
}

void CompressSeeds() {
  for (const std::string& plain : {kText, std::string(300, 'a') + kText, std::string("x")}) {
    TBytes block(synlz::CompressBound(plain.size()));
    block.resize(synlz::Compress1(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), block.data()));
    Seed("synlz", "block_" + std::to_string(plain.size()), block);
  }
  TBytes qrdgz{static_cast<std::uint8_t>(cQrdgz)};
  Append(qrdgz, Qrdgz(kText));
  Seed("decompress_stream", "qrdgz", qrdgz);
  TBytes lz{static_cast<std::uint8_t>(cSynLz)};
  Append(lz, Qrdgz(kText, cSynLz));
  Seed("decompress_stream", "synlz", lz);
  const std::string zipBase = fuzz::ScratchFolder() + "/backup.fdb";
  std::istringstream in(kText);
  CompressToFile(in, zipBase, "seed", {}, cZip);
  TBytes zip{static_cast<std::uint8_t>(cZip)};
  Append(zip, ReadBytes(zipBase + ".zip"));
  Seed("decompress_stream", "zip", zip);
}

void ArchiveSeeds() {
  const TDateTime day = EncodeDate(2024, 5, 17);
  const std::string root = fuzz::ScratchFolder() + "/arch/";
  {
    TAnfFile file(day, root);
    for (std::uint32_t id = 1; id <= 2; ++id) {
      TEvdata e;
      e.Id = id;
      e.Code = 1130 + static_cast<std::int32_t>(id);
      e.DateTime = day + 0.5;
      e.Code_Name = "Тревога";
      e.Obj_Name = "Склад №2";
      file.Append(e);
    }
  }
  Seed("anf_file", "two_events", ReadBytes(TAnfFile::GetPath(root, day)));
  {
    TAnfFile file(EncodeDate(2024, 5, 18), root);
  }
  Seed("anf_file", "empty", ReadBytes(TAnfFile::GetPath(root, EncodeDate(2024, 5, 18))));

  {
    TGnzFile file(day, "U1", root, "Пульт");
    for (std::int32_t id = 1; id <= 3; ++id) {
      TObjParamsExt p;
      p.Id_Event = id;
      p.Id_Obj = 10;
      p.UID = "U1";
      p.Dt = day + 0.25;
      p.Par_Type = id;
      p.Par_Value = 1000 * id;
      file.Append(p);
    }
  }
  Seed("gnz_file", "three_entries", ReadBytes(TGnzFile::GetPath(root, "U1", day)));

  {
    TUalFile file(day, root, "Пульт");
    file.Append(TUseract::Create(1, day + 0.1, 3, 4, "ws-01", 5, "Оператор", "Вход в систему"));
    file.Append(TUseract::Create(2, day + 0.2, 3, 4, "ws-01", 5, "Оператор", "Выход"));
  }
  Seed("ual_file", "two_actions", ReadBytes(TUalFile::GetPath(root, day)));
}

void TextSeeds() {
  const std::string conf = fuzz::ScratchFolder() + "/seed.conf";
  {
    TPropertiesFile file(conf, false);
    file.WriteString("LOGS", "Path", "/var/log/orvex");
    file.WriteInteger("LOGS", "LimitSize", 100);
    file.WriteDateTime("DB", "Checked", EncodeDate(2024, 5, 17) + 0.5);
    file.WriteString("DB", "Password", "секрет");
    file.WriteString("KRN", "Host", "127.0.0.1");
    file.WriteInteger("KRN", "Port", 0x1F90);
    file.Close();
  }
  TBytes text = ReadBytes(conf);
  Append(text, Of("; a comment\n[krn]\nnot an entry\n  Key = $FF  \n"));
  Seed("properties_file", "qardoa_conf", text);

  const std::string xml = XmlDocToStr(
      [](pugi::xml_document& doc) {
        auto root = doc.append_child("request");
        root.append_attribute("id") = "0x1F";
        auto item = root.append_child("item");
        item.append_attribute("n") = "-12";
        item.append_attribute("name") = "Объект & <Склад>";
        item.text() = "текст";
      },
      false, false, false, "1.0");
  Seed("xml_text", "request", Of(xml));
  Seed("xml_text", "doctype", Of("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a b=\"&amp;&#x41;\">&e;</a>"));

  std::string json;
  {
    TJsonCrossfmtPrinter out(json);
    out.BeginGroup("root").BeginGroup("data").BeginList("items");
    out.BeginGroup("").AddElement("id", int64_t{1}).AddElement("name", "первый").EndGroup();
    out.BeginGroup("").AddElement("id", int64_t{2}).AddElement("name", "второй \"q\"").EndGroup();
    out.EndList().EndGroup().EndGroup();
  }
  Seed("crossfmt", "json", Of(std::string(1, '\0') + "root/data/items[1]/name\n" + json));
  std::string xmlOut;
  {
    TXmlCrossfmtPrinter out(xmlOut);
    out.BeginGroup("root").BeginGroup("data").BeginList("items");
    out.BeginGroup("item").AddElement("id", int64_t{1}).AddElement("name", "первый <&>").EndGroup();
    out.EndList().EndGroup().EndGroup();
  }
  TBytes x{1};
  Append(x, Of("root/data/items/item[0]/name\n" + xmlOut));
  Seed("crossfmt", "xml", x);
}

// confio: a file of the data folder opened, written, read, examined, hashed, renamed and
// deleted, a temporary file, a name that leaves the folder, a restart and a packet whose
// CRC the target leaves off. The target's clock fixes the first handle number.
void ConfioSeeds() {
  using namespace qardoa::devcore;
  const std::uint32_t first = (confio_seed(1'750'000'000u) + 1) & 0x7FFFFFFF;
  TBytes input;
  const auto packet = [&](std::uint8_t code, const TBytes& fields, bool crc = true) {
    TBytes p{0x10, 0x20, 0x30, 0x40, code, 0, 0, 0};
    Append(p, fields);
    input.push_back(crc ? 1 : 0);
    input.push_back(static_cast<std::uint8_t>(p.size()));
    input.push_back(static_cast<std::uint8_t>(p.size() >> 8));
    Append(input, p);
  };
  const auto le32 = [](std::uint32_t v) {
    TBytes b(4);
    put_le32(b.data(), v);
    return b;
  };
  const auto with = [](TBytes a, const TBytes& b) {
    Append(a, b);
    return a;
  };
  packet(confio_open, with({4}, Of(std::string("notes.txt", 10))));
  packet(confio_write, with(with(with(le32(first), le32(0)), le32(5)), Of("hello")));
  packet(confio_read, with(with(le32(first), le32(1)), le32(100)));
  packet(confio_information, le32(first));
  packet(confio_digest, le32(first));
  packet(confio_rename, with(with(le32(first), {4}), Of(std::string("moved.txt", 10))));
  packet(confio_delete, le32(first));
  packet(confio_new_temporary, {4});
  packet(confio_open, with({4}, Of(std::string("out/x", 6))));
  packet(confio_restart, {});
  packet(confio_open, with({4}, Of("a")), false);
  Seed("confio_request", "session", input);
}

// DX client: per cipher method, a keep-alive, a runtime answer and a file request frame in
// pieces of 5 bytes, with the key the target gives its hosts.
void DxClientSeeds() {
  using namespace qardoa::devcore;
  const bip::cipher_id methods[] = {bip::cipher_none, bip::cipher_block, bip::cipher_chained_block,
                                    bip::cipher_stream};
  for (std::uint8_t i = 0; i < 4; ++i) {
    auto cipher = bip::create_cipher(methods[i], bip::decode_cipher_key("c2VlZC1rZXktMDEyMzQ1Ng=="));
    bip::frame_counters counters;
    TBytes input{static_cast<std::uint8_t>(i | (4 << 2))};
    const TBytes answer(runtime_version_answer, runtime_version_answer + runtime_version_answer_size);
    const TBytes file(40, 0x33);
    const std::pair<std::uint16_t, const TBytes*> frames[] = {{0, nullptr}, {1, &answer}, {129, &file}};
    for (const auto& [type, payload] : frames) {
      TBytes frame;
      bip::build_frame(*cipher, counters, type, payload ? payload->data() : nullptr,
                       payload ? payload->size() : 0, frame);
      Append(input, frame);
    }
    Seed("dx_client_frames", "method_" + std::to_string(methods[i]), input);
  }
}

// DIOC packets as ravix.so receives them: a host message, a response with data, a
// response with a negative status, a confirmation it never expects.
void RavixSeeds() {
  TBytes message = {0, 0, 3, 0, 7, 0, 3, 0, 0xA, 0xB, 0xC, 2, 0, 99, 0, 5, 0};
  qardoa::devcore::put_le16(message.data(), static_cast<std::uint16_t>(message.size()));
  Append(message, TBytes{0xEA, 0x07, 12, 17, 10, 20, 30, 40});
  Seed("ravix_runtime_packets", "host_message", message);
  Seed("ravix_runtime_packets", "response", TBytes{13, 0, 2, 0, 1, 0, 0, 0, 3, 0, 1, 2, 3});
  Seed("ravix_runtime_packets", "response_status", TBytes{10, 0, 2, 0, 9, 0, 0xFD, 0xFF, 0, 0});
  Seed("ravix_runtime_packets", "confirm", qardoa::ravix::encode_confirm(5));
}

void DevcoreSeeds() {
  using namespace qardoa::devcore;
  for (std::int32_t position = 0; position < 4; ++position) {
    bip::cipher_key key{};
    std::memcpy(key.data(), "seed-key-0123456", key.size());
    auto cipher = bip::create_cipher(bip::cipher_from_position(position), key);
    bip::frame_counters counters;
    TBytes input{static_cast<std::uint8_t>(position | (3 << 2))};
    Append(input, TBytes(key.begin(), key.end()));
    const std::uint8_t request[] = {1, 0};
    for (std::uint16_t type : {std::uint16_t{1}, std::uint16_t{0}, std::uint16_t{5}}) {
      TBytes frame;
      bip::build_frame(*cipher, counters, type, request, sizeof request, frame);
      Append(input, frame);
    }
    Seed("bip_frame_receiver", "method_" + std::to_string(position), input);
  }

  conf_record record;
  conf_set_defaults(record, 2);
  record.log = 1;
  Seed("conf_text", "defaults", Of(conf_build_text(record)));
  Seed("conf_text", "legacy", Of("; devhub\r\nlog 1\r\n[ravixtcp]\r\nport 5410\r\nmethod 3\r\npwd c2VlZA==\r\n"
                                 "[netnode]\nserver 1 on 8081 127.0.0.1\n"));
  const rt_datetime now{2025, 7, 4, 9, 8, 7, 0};
  Seed("conf_json", "defaults", Of(conf_render_json(record, conf_json_comment::defaults, now)));

  const std::string ini = fuzz::ScratchFolder() + "/plugin.ini";
  set_pconfig_value(ini.c_str(), nullptr, "key", "top");
  set_pconfig_value(ini.c_str(), "main", "count", "12");
  set_pconfig_value(ini.c_str(), "port", "name", "\"COM 1\"");
  Seed("pconfig_store", "profile", ReadBytes(ini));

  // Runtime and port information, a DIOC request and a confirmation.
  TBytes packets;
  const auto packet = [&](std::uint8_t type, const TBytes& bytes) {
    packets.push_back(type);
    packets.push_back(static_cast<std::uint8_t>(bytes.size()));
    packets.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
    Append(packets, bytes);
  };
  packet(1, {1, 0});
  packet(1, {7, 0});
  packet(3, {1, 0});
  packet(5, {18, 0, 1, 0, 9, 0, 3, 0, 2, 0, 0xAA, 0xBB, 2, 0, 1, 0, 5, 0});
  packet(5, {8, 0, 4, 0, 0, 0, 0, 0});
  Seed("packet_intake", "requests", packets);

  // xapi: a sized reply, a failing and a missing mx, a short and a header-only request.
  TBytes xapi;
  const auto request = [&](std::uint32_t tag, std::uint32_t mx, const TBytes& data,
                           std::uint32_t n) {
    TBytes r(12);
    devcore::put_le32(r.data(), tag);
    devcore::put_le32(r.data() + 4, mx);
    devcore::put_le32(r.data() + 8, n);
    Append(r, data);
    xapi.push_back(static_cast<std::uint8_t>(r.size()));
    xapi.push_back(static_cast<std::uint8_t>(r.size() >> 8));
    Append(xapi, r);
  };
  request(1, 1, {8, 0, 1, 2}, 4);
  request(2, 2, {}, 0);
  request(3, 200, {9}, 1);
  request(4, 1, {}, 3);
  xapi.insert(xapi.end(), {5, 0, 1, 2, 3, 4, 5});
  Seed("xapi_request", "requests", xapi);

  ConfioSeeds();
  DxClientSeeds();
}

}  // namespace

// The table file, xfile requests, update messages and clip announcements of the netnode
// file targets; file ids 1 and 2 are those of the update and download fixtures.
void NetnodeFileSeeds() {
  namespace nn = devcore::netnode;
  auto le32 = [](TBytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  TBytes table{'Q', 'R', 'D', 1};
  le32(table, 24 + 2 * 30 + 4);
  le32(table, 2);
  le32(table, 30);
  table.resize(24, 0);
  for (std::uint32_t id : {5u, 0x7F000006u}) {
    le32(table, id);
    for (int i = 0; i < 16; ++i) table.push_back(id == 5 ? static_cast<std::uint8_t>(i + 1) : 0);
    le32(table, 60);
    for (int i = 0; i < 6; ++i) table.push_back(static_cast<std::uint8_t>(0xA0 + i));
  }
  le32(table, nn::crc_register(table.data(), table.size()));
  Seed("netnode_table", "two_records", table);
  TBytes preamble(2048, 0x55);
  Append(preamble, table);
  Seed("netnode_table", "preamble", preamble);

  auto request = [&](std::uint16_t type, std::uint32_t id, std::uint32_t w8, std::uint32_t w12,
                     const TBytes& tail, std::uint8_t room) {
    TBytes b{room, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8), 0, 0};
    le32(b, id);
    le32(b, w8);
    le32(b, w12);
    Append(b, tail);
    return b;
  };
  TBytes create(16, 0x11);
  Append(create, Of(std::string("x/new.bin") + '\0'));
  Seed("netnode_xfile", "create_file", request(2, 9, 0, 4, create, 0));
  Seed("netnode_xfile", "read", request(4, 1, 1, 100, {}, 200));
  Seed("netnode_xfile", "write_image", request(6, 7, 0, 2, {1, 2}, 0));
  Seed("netnode_xfile", "close", request(10, 7, 0, 0, {}, 0));
  Seed("netnode_xfile", "start", request(12, 7, 0, 0, {}, 0));
  Seed("netnode_xfile", "get_version", request(14, 7, 0, 0, {}, 0));
  Seed("netnode_xfile", "get_device_file", request(16, 7, 0, 10, Of(std::string("a.avi") + '\0'), 0));
  Seed("netnode_xfile", "file_size", request(18, 1, 0, 0, {}, 0));

  auto message = [&](std::uint16_t type, std::uint16_t status, std::uint32_t file, std::uint32_t w8,
                     std::uint32_t w12, std::uint32_t w16, const TBytes& data) {
    TBytes b{0, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(type >> 8),
             static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(status >> 8)};
    le32(b, file);
    le32(b, w8);
    le32(b, w12);
    le32(b, w16);
    Append(b, data);
    return b;
  };
  Seed("netnode_update", "echo", message(0, 0, 0, 0, 0, 0, {}));
  Seed("netnode_update", "file_query", message(2, 0, 1, 0, 0, 0, {}));
  Seed("netnode_update", "fragment", message(4, 0, 1, 0, 3, 0xFFFFFFFF, {}));
  Seed("netnode_update", "read", message(6, 0, 1, 1, 2000, 0xFFFFFFFF, {}));
  Seed("netnode_update", "start_reply", message(9, 0, 1, 0, 0, 0, {}));
  Seed("netnode_update", "completed", message(10, 0, 0, 0, 0, 0, {}));
  Seed("netnode_update", "version", message(13, 0, 0x302E31, 0, 0, 0, {}));
  Seed("netnode_update", "get_file_reply", message(15, 0, 2, 0, 0, 4, {1, 2, 3, 4}));
  Seed("netnode_update", "write", message(16, 0, 2, 0, 4, 0, {1, 2, 3, 4}));
  Seed("netnode_update", "write_complete", message(18, 0, 2, 4, 0x12345678, 0, {}));
  Seed("netnode_update", "spoilt", TBytes{1, 0, 0, 0, 0, 0, 0, 0, 0});

  TBytes clip{2, 0};
  TBytes udata(60, 0);
  udata[7] = 0x78;
  udata[9] = 54;
  udata[10] = 0x86;
  udata[11] = 3;
  const std::string name = "clip0001.avi";
  std::copy(name.begin(), name.end(), udata.begin() + 38);
  Append(clip, udata);
  Seed("netnode_video", "announcement", clip);
}

// Device requests of the host for the netnode dioc target (code, K, words, data; device 7 in
// session) and requests of its table service.
void NetnodeServiceSeeds() {
  auto le16 = [](TBytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto le32 = [](TBytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto plugin = [&](std::uint8_t code, const TBytes& data) {
    TBytes b{code, 2};
    le16(b, 21);
    le16(b, 0);
    Append(b, data);
    return b;
  };
  auto device_command = [&](std::uint8_t t, const TBytes& data) {
    TBytes c{18};
    le32(c, 7);
    c.push_back(0);
    c.push_back(t);
    Append(c, data);
    return c;
  };
  Seed("netnode_dioc", "read_byte", plugin(0, {0x10, 0}));
  Seed("netnode_dioc", "read", plugin(6, {0, 0, 16, 0}));
  Seed("netnode_dioc", "read_nothing", plugin(6, {0, 0, 0, 0}));
  Seed("netnode_dioc", "write", plugin(7, {0, 0, 3, 0, 'a', 'b', 'c'}));
  Seed("netnode_dioc", "state", plugin(8, {}));
  TBytes device{3, 6};
  for (std::uint16_t w : {21, 0, 7, 0, 1, 0}) le16(device, w);
  Seed("netnode_dioc", "device_request", device);
  Seed("netnode_dioc", "application_command", plugin(9, device_command(1, {3, 0, 20, 0, 0, 9, 0xEE})));
  Seed("netnode_dioc", "service_command", plugin(9, device_command(1, {17, 0, 0, 0, 0, 9, 1, 2})));
  Seed("netnode_dioc", "state_answer", plugin(9, device_command(0, {2, 0, 0, 0, 0, 9})));
  Seed("netnode_dioc", "address_entries", plugin(9, device_command(0, {'x', 1, 0, 4, 0, 2, '5', 3, 0})));
  TBytes xcmd{22, 0, 0, 0};
  const TBytes inner = device_command(7, {1, 2, 3});
  for (std::uint32_t v : {7u, 99u, 3u, 7000u, static_cast<std::uint32_t>(inner.size())}) le32(xcmd, v);
  Append(xcmd, inner);
  Seed("netnode_dioc", "xcmd", plugin(9, xcmd));
  Seed("netnode_dioc", "xcmd_head_only", plugin(9, {22, 0, 0, 0, 7}));
  Seed("netnode_dioc", "udata", plugin(9, {19, 7, 0, 0, 0, 0, 0x34, 0x12, 3, 0, 'a', 'b', 'c'}));
  Seed("netnode_dioc", "query", plugin(10, {6, 13, 17, 0, 0, 0, 5}));
  Seed("netnode_dioc", "maintenance", plugin(9, {235, 0}));
  Seed("netnode_dioc", "verbose", plugin(9, {235, 1, 2}));
  Seed("netnode_dioc", "reglament", plugin(9, {5, 1, 3}));

  auto service = [&](std::uint16_t s, std::uint16_t f, std::vector<std::uint32_t> words) {
    TBytes b;
    le16(b, s);
    le16(b, f);
    for (std::uint32_t w : words) le32(b, w);
    return b;
  };
  TBytes create = service(0x401, 0, {11});
  for (int i = 0; i < 16; ++i) create.push_back(static_cast<std::uint8_t>(i));
  le32(create, 60);
  Append(create, TBytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5});
  Seed("netnode_table_service", "create", create);
  Seed("netnode_table_service", "delete", service(0x401, 1, {5}));
  Seed("netnode_table_service", "query", service(0x401, 2, {3}));
  Seed("netnode_table_service", "count", service(0x401, 4, {}));
  Seed("netnode_table_service", "next", service(0x401, 5, {12, 0, 0}));
  Seed("netnode_table_service", "list", service(0x401, 6, {16, 0x0100, 20, 0}));
  Seed("netnode_table_service", "server", service(0x402, 2, {0}));
}

// Datagrams of a device whose key is 0x10 to 0x1F, as the netnode target opens them.
void NetnodeSeeds() {
  namespace nn = devcore::netnode;
  nn::key16 key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x10 + i);
  nn::key_block64 keys{};
  nn::derive_key_block(key, keys);
  nn::test::device_head head;
  head.id = 7;
  head.type = 0x0021;
  head.counter = 5;
  Seed("netnode_packet", "protected", nn::test::device_packet(head, {1, 2, 3, 4, 5, 6, 7, 8, 9}, keys));
  head.type = 0x0045;
  Seed("netnode_packet", "protected_empty", nn::test::device_packet(head, {}, keys));
  head.protocol = nn::proto_update;
  Seed("netnode_packet", "update", nn::test::device_clear_packet(head, {0x10, 0x20, 0x30}));
  head.protocol = nn::proto_echo;
  head.type = 0;
  Seed("netnode_packet", "echo", nn::test::device_clear_packet(head, {'p', 'i', 'n', 'g'}));

  // Session packets from the session head on: reader byte, session id, send and receive
  // numbers, then DATA tags or one UDATA record.
  const TBytes session{0x44, 0x33, 0x22, 0x11, 3, 0, 0, 0};
  TBytes data{0};
  Append(data, session);
  Append(data, TBytes{1, 7, 3, 0xA1, 0xD0, 0x04, 0x21, 0x02, 0xAA});  // application message
  Append(data, TBytes{1, 4, 4, 0x10, 7, 7});                            // plain message
  Append(data, TBytes{4, 2, 1, 0});                                     // command acknowledgement
  Append(data, TBytes{9, 8, 1, 2, 3, 4, 5, 6, 7, 8});                   // time tag
  Seed("netnode_app_data", "data_tags", data);
  TBytes dioc{0};
  Append(dioc, session);
  Append(dioc, TBytes{5, 10, 10, 0, 3, 0, 0, 0, 0, 0, 1, 2});
  Seed("netnode_app_data", "data_dioc", dioc);
  TBytes udata{1};
  Append(udata, session);
  Append(udata, TBytes{0x49, 0, 2, 0, 0x01, 0x00, 4, 0, 'u', 'd', 'a', 't'});
  Seed("netnode_app_data", "udata", udata);
  Seed("netnode_app_data", "app_msg", TBytes{2, 0xD0, 0x04, 0x21, 0x02, 0xAA});
  Seed("netnode_app_data", "app_msg_short", TBytes{2, 0x12, 0xA1});

  // A key store with devices 1 and 3 under the store key 0x20 to 0x2F, and a key file.
  const std::string storePath = fuzz::ScratchFolder() + "/netnode.db";
  {
    nn::key128 storeKey{};
    for (std::size_t i = 0; i < storeKey.size(); ++i) storeKey[i] = static_cast<std::uint8_t>(0x20 + i);
    nn::key_store store;
    store.open(storePath, storeKey);
    nn::key_record record;
    record.session_key = key;
    record.serial = {1, 2, 3, 4, 5, 6, 7, 8};
    record.address = 0x0100007F;
    record.port = 40001;
    store.save_record(1, record);
    store.save_record(3, record);
  }
  TBytes stored{0};
  Append(stored, ReadBytes(storePath));
  Seed("netnode_keys", "store", stored);
  TBytes keyFile{1};
  Append(keyFile, Of("# installation keys\nstorekey = 202122232425262728292A2B2C2D2E2F\n"
                     "masterkey=000102030405060708090a0b0c0d0e0f\n"));
  Seed("netnode_keys", "key_file", keyFile);

  Seed("netnode_config", "servers",
       Of("-vv -z -ani -dcm\nverbose 1\nbind 127.0.0.1\nserver 4000 bind=127.0.0.1 rcvbuf=65536 "
          "sndbuf=65536 deadtime=2\nserver 4001\nhttp 8080\ntime 100\ndelay 5\ndebug 3\n"
          "maxreq 256\ndeadtime 5\nofftimeout 30\nbuffermaxdelay 40000\nmaxcandidates 10\n"));
  NetnodeFileSeeds();
  NetnodeServiceSeeds();
  Seed("netnode_config", "bad_port", Of("server 70000\nserver 0\nSERVER 65535 deadtime=x\n"));
  Seed("netnode_config", "huge_times", Of("buffermaxdelay 99999999999999999999\ndeadtime 99999999999999999999\n"
                                          "server 4000 deadtime -99999999999999999999\n"));
}

// An event log and the journal built from it.
void ElogSeeds() {
  const std::string header = "Station 1\r\nObject 12";
  const std::string records = "(1A) Alarm zone 3\n(1B) Restore zone 3\n(7FFFFFFF) last\nno id\n";
  TBytes build{0, static_cast<std::uint8_t>(header.size()), 0};
  Append(build, Of(header));
  Append(build, Of(records));
  Seed("elog_journal", "log", build);
  const helpers::ElogFile file(helpers::DateTime(1800000000000), {u"Station 1", u"Object 12"});
  helpers::ElogReader reader(reinterpret_cast<const std::uint8_t*>(records.data()),
                             static_cast<std::int32_t>(records.size()));
  TBytes journal{1};
  Append(journal, Of(file.build(reader)));
  Seed("elog_journal", "journal", journal);
}

void ScriptAndKernelSeeds() {
  Seed("sql_script", "terms",
       Of("/* schema */ CREATE TABLE T (A VARCHAR(10) DEFAULT 'x;y', \"B\" INTEGER);\n"
          "-- a line comment;\nSET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN\n"
          "  INSERT INTO T VALUES ('it''s', q'{a;b}');\nEND^\nSET TERM ; ^\n"
          "COMMIT WORK;\nSELECT 1 FROM RDB$DATABASE"));
  Seed("sql_script", "open_quote", Of("SELECT 'never closed; FROM X;"));
  Seed("dbup_version_text", "full", Of("3.8.3"));
  Seed("dbup_version_text", "short", Of("3.8"));
  Seed("dbup_version_text", "bad_part", Of("3.x.1.5"));
  const std::string doc = "<doc><item id=\"1\">Объект охраны</item></doc>";
  std::unique_ptr<qardoa::krn::TKrnMemoryStream> frame;
  qardoa::krn::Compress2(std::span<const std::uint8_t>(
                             reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size()),
                         frame, true);
  Seed("krn_zframe", "document", frame->Bytes);
  Seed("krn_hex", "packet_field", Of("\x10" "0A1b2C3D4e5F"));
  Seed("krn_hex", "odd_ucs2", Of("\x04" "041F0440043804320435044" "1"));
  Seed("krn_hex", "address", Of("\x08" "192.168.1.10"));
  // Client link messages: a request with its body, a login whose body carries a password,
  // a header whose length field claims more than follows, and a message shorter than a header.
  Seed("krn_client_frame", "request", TBytes{0x00, 0x05, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
  Seed("krn_client_frame", "login", TBytes{0x17, 0x00, 0x05, 0x00, 0x00, 0x00, 'p', 'a', 's', 's', '1'});
  // Server pick (port), address count, reported length + 8 (16 bits), address words, data.
  Seed("device_pump", "main_channel", TBytes{1, 1, 11, 0, 1, 0, 0x20, 0x01, 0x02});
  Seed("device_pump", "key_reader", TBytes{9, 0, 21, 0, 1, 3, 0, 0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x77});
  Seed("device_pump", "netnode_and_gprs", TBytes{2, 2, 11, 0, 1, 0, 2, 0, 7, 8, 9, 7, 0, 12, 0, 0, 0, 5, 6});
  Seed("device_pump", "unknown_port_long_address",
       TBytes{0, 23, 10, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0});
  Seed("krn_client_frame", "long_field", TBytes{0x24, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x02});
  Seed("krn_client_frame", "short", TBytes{0x01, 0x00, 0x02});
}

// A channel priority word, the elements of a GSM packet and a whole request record.
// Zorvi bytes from a panel: channel addresses of a module, the panel and a Trelx device,
// and the configuration blocks the 700, 706 and 718 modules report (byte 0: reader and
// text mode, byte 1: node).
template <class T>
TBytes ZorviRecord(std::uint8_t Op, std::uint8_t Node, const T& Record) {
  TBytes bytes{Op, Node};
  bytes.resize(2 + sizeof(T));
  qardoa::krn::SaveRecord(Record, std::span<std::uint8_t, sizeof(T)>(bytes.data() + 2, sizeof(T)));
  return bytes;
}

void ZorviSeeds() {
  using namespace qardoa::krn;
  Seed("objcache_zorvi_blocks", "address_module", TBytes{0, 0, 2, 0, 5});
  Seed("objcache_zorvi_blocks", "address_panel", TBytes{0, 0, 1, 0});
  Seed("objcache_zorvi_blocks", "address_trelx", TBytes{0, 5, 1, 0});
  Seed("objcache_zorvi_blocks", "outputs_listed", ZorviRecord(1, 2, TZorviOutputReport{1, 0x3F}));
  Seed("objcache_zorvi_blocks", "outputs_compared", ZorviRecord(3, 2, TZorviOutputReport{1, 0x40000081}));
  Seed("objcache_zorvi_blocks", "climate",
       ZorviRecord(3, 3, TZorviClimateReport{1, 1, 0x1900, 0x0500, 1, 0x3000, 0x1000, 600}));
  Seed("objcache_zorvi_blocks", "power", ZorviRecord(3, 4, TZorviPowerReport{0, 7, 4, 0x0001, 10, 0x0011}));
}

// Object property documents; the first byte picks the node's type in the target's table
// (5: panel 157/100, 15: controller 159/7, 22: 164, 24: vehicle 169/4, 0: type 136,
// 38: type 209, 34: camera 178/102), the rest is the document.
void PropertyDocumentSeeds() {
  auto doc = [](std::uint8_t Kind, const std::string& Text) {
    TBytes bytes{Kind};
    Append(bytes, Of(Text));
    return bytes;
  };
  Seed("property_document", "panel", doc(5, "<ID>12</ID><MAC>00:11</MAC><PHONE>+79161234567</PHONE>"
                                            "<WAITTIMEFAILTOALARM>45</WAITTIMEFAILTOALARM><PASSWORD>1234</PASSWORD>"));
  Seed("property_document", "controller_key", doc(15, "<ID>3</ID><PORT>4001</PORT><KEY>7:AbCdEfGhIjKlMnOp+/0123</KEY>"));
  Seed("property_document", "strict_failure", doc(22, "<ID>5</ID><PORT>x</PORT>"));
  Seed("property_document", "vehicle", doc(24, "<CARID>88</CARID><CARMODEL>ГАЗ</CARMODEL><NP_PERIOD_WATCH>30</NP_PERIOD_WATCH>"));
  Seed("property_document", "table", doc(0, "3;0;10;10;20;20;40;"));
  Seed("property_document", "loop_settings", doc(38, "<rec><acp>10-20</acp><code>3</code></rec><rec><acp></acp></rec>"));
  Seed("property_document", "camera", doc(34, "<IPADDRESS>10.0.0.7</IPADDRESS><VIDEO_STREAM>[ip]</VIDEO_STREAM>"));
}

void KernelSeeds() {
  // A priority word (order 2, 1, 3; two channels) whose bytes also read as short elements.
  Seed("kernel_channel_records", "priority_word", TBytes{0x05, 0x14, 0x00, 0x62, 0x85, 0x4B});
  // Service centre, a sender number longer than its field, a time text and an SMS text.
  TBytes gsm;
  for (const std::string& element :
       {std::string("+79001234567"), std::string(40, '7'), std::string("26/12/17,10:00:00+12"),
        std::string("ARM 1 ") + kText}) {
    gsm.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(element.size(), 255)));
    Append(gsm, Of(element));
  }
  Seed("kernel_channel_records", "gsm_elements", gsm);
  // A whole request record (1,020 bytes) whose count says more than it holds.
  TBytes request(1020, 0);
  request[0] = 0x34;
  request[10] = 0xE9;
  request[11] = 0x03;
  Seed("kernel_channel_records", "request_record", request);
  // Chain addresses: a route of kind 1 to server 2 (device 7 of station 2), a proxied route
  // of kind 14, a Mixor address [3, a, b, 2] from transport 20 and a Sarnix address from
  // station 31.
  Seed("objcache_chain_addresses", "route_kind1", TBytes{0, 1, 3, 0, 1, 0, 2, 0, 7, 0});
  Seed("objcache_chain_addresses", "route_kind14", TBytes{3, 1, 5, 0, 14, 0, 9, 0, 5, 0, 2, 0, 7, 0});
  Seed("objcache_chain_addresses", "mixor", TBytes{1, 12, 3, 0x42, 0x31, 2});
  Seed("objcache_chain_addresses", "sarnix", TBytes{2, 16, 3, 0, 0x21, 5});
  ZorviSeeds();
  PropertyDocumentSeeds();
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  fuzz::Prepare();
  log_enable(0);
  gOut = argv[1];
  CorraSeeds();
  CompressSeeds();
  ArchiveSeeds();
  TextSeeds();
  DevcoreSeeds();
  RavixSeeds();
  NetnodeSeeds();
  ElogSeeds();
  ScriptAndKernelSeeds();
  KernelSeeds();
  return 0;
}
