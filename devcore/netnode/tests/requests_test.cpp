#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devcore/netnode/packet_buffers.h"
#include "devcore/netnode/packet_format.h"
#include "devcore/netnode/requests.h"
#include "devcore/netnode/supervision_timer.h"
#include "devcore/netnode/tests/device_codec.h"
#include "devcore/netnode/tests/netnode_test_support.h"

namespace qardoa::devcore::netnode {
namespace {

using test::bytes;
using answer = std::pair<uint16_t, uint16_t>;

class Requests : public test::netnode_host_test {
 protected:
  ~Requests() override { stop_command_thread(); }

  req_ptr command(uint32_t device, uint8_t number, uint8_t type, const bytes& data, ::rcb* r) {
    req_ptr q = create_req(data.size());
    q->mode = req_command;
    q->device_id = device;
    q->cmd_number = number;
    q->cmd_type = type;
    q->data = data;
    q->rcb = r;
    return q;
  }

  void queue(req_ptr q) {
    std::lock_guard guard(request_lock());
    cmd_queue().append(std::move(q));
  }

  // The command tag a device reads from a DATA packet of the server.
  bytes tag_of(const bytes& datagram, const netnode_device& d) {
    const auto opened = test::open_server_packet(datagram, d.session_key_block);
    EXPECT_TRUE(opened);
    if (!opened) return {};
    EXPECT_EQ(opened->head.type, 0x45);
    EXPECT_EQ(opened->head.id, d.id);
    EXPECT_GE(opened->payload.size(), 8u);
    EXPECT_EQ(le32_at(opened->payload.data()), d.session_id);
    return bytes(opened->payload.begin() + 8, opened->payload.end());
  }
};

TEST_F(Requests, OneOutstandingCommandPerDevice) {
  netnode_device& a = session_device(1);
  netnode_device& b = session_device(2);
  queue(command(1, 10, 0x21, {0xAA, 0xBB}, make_rcb(101)));
  queue(command(1, 11, 0x22, {0xCC}, make_rcb(102)));
  queue(command(2, 20, 0x23, {}, make_rcb(103)));
  command_pass();
  auto sent = take_datagrams();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(tag_of(sent[0], a), (bytes{3, 4, 10, 0x21, 0xAA, 0xBB, 0}));
  EXPECT_EQ(tag_of(sent[1], b), (bytes{3, 2, 20, 0x23, 0}));
  const auto head = test::open_server_packet(sent[0], a.session_key_block);
  EXPECT_EQ(le16_at(head->payload.data() + 4), 0x0101);  // tx_number raised before sending
  EXPECT_EQ(le16_at(head->payload.data() + 6), 0x0200);

  command_pass();
  EXPECT_TRUE(take_datagrams().empty());
  EXPECT_TRUE(complete_command_ack(a, 10, 0));
  command_pass();
  sent = take_datagrams();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(tag_of(sent[0], a), (bytes{3, 3, 11, 0x22, 0xCC, 0}));
  EXPECT_TRUE(complete_command_ack(a, 11, 5));
  EXPECT_FALSE(complete_command_ack(a, 11, 0));
  EXPECT_EQ(lines_with("dev 1 cmd ack 0b missed").size(), 1u);
  EXPECT_TRUE(complete_command_ack(b, 20, 0));
  EXPECT_EQ(take_host().answers, (std::vector<answer>{{101, 0}, {102, 5}, {103, 0}}));
  EXPECT_EQ(req_count(), 0u);
}

TEST_F(Requests, CommandsThatCannotGoAreAnsweredWithTheirCode) {
  netnode_device& out = session_device(3);
  out.in_session = 0;
  netnode_device& unregistered = session_device(4);
  unregistered.registered = 0;
  session_device(5);

  queue(command(3, 1, 0x21, {1}, make_rcb(1)));
  queue(command(4, 1, 0x21, {1}, make_rcb(2)));
  queue(command(99, 1, 0x21, {1}, make_rcb(3)));
  queue(command(5, 1, 0x21, bytes(300, 7), make_rcb(4)));
  req_ptr dioc = create_req(0);
  dioc->mode = req_dioc;
  dioc->device_id = 5;
  dioc->rcb = make_rcb(5);
  queue(std::move(dioc));
  command_pass();
  EXPECT_TRUE(take_datagrams().empty());
  EXPECT_EQ(take_host().answers, (std::vector<answer>{{1, 128}, {2, 128}, {3, 133}, {4, 129}, {5, 144}}));
  EXPECT_EQ(lines_with("netnode_cmd(): device 3 session expired").size(), 1u);
  EXPECT_EQ(lines_with("netnode_cmd(): device 4 not registered").size(), 1u);
  EXPECT_EQ(lines_with("netnode_cmd(): device 99 invalid").size(), 1u);
  EXPECT_EQ(lines_with("netnode: req mode 0").size(), 1u);
  EXPECT_EQ(req_count(), 0u);
}

TEST_F(Requests, EveryBufferTakenAnswers149) {
  session_device(6);
  std::vector<pkt_buf*> taken;
  while (pkt_buf* b = buffers()->take()) taken.push_back(b);
  queue(command(6, 1, 0x21, {1}, make_rcb(7)));
  command_pass();
  for (pkt_buf* b : taken) buffers()->give_back(b);
  EXPECT_EQ(take_host().answers, (std::vector<answer>{{7, 149}}));
  EXPECT_EQ(lines_with("netnode_cmd(): busy: cannot get free buffer").size(), 1u);
}

TEST_F(Requests, AnUnacknowledgedCommandIsSentFourTimesThenAnswered143) {
  session_device(8);
  const uint64_t start = now_ms();
  queue(command(8, 1, 0x21, {1}, make_rcb(9)));
  std::vector<uint64_t> sends;
  uint64_t answered_at = 0;
  for (int step = 0; step < 100 && !answered_at; ++step) {
    command_pass();
    for (std::size_t i = take_datagrams().size(); i > 0; --i) sends.push_back(now_ms() - start);
    if (!take_host().answers.empty()) answered_at = now_ms() - start;
    advance_ms(500);
    supervision_expiry();
  }
  EXPECT_EQ(sends, (std::vector<uint64_t>{0, 7000, 14000, 21000}));
  EXPECT_EQ(answered_at, 28000u);
  EXPECT_EQ(lines_with("netnode req command retry ").size(), 3u);
  EXPECT_EQ(lines_with("netnode rcb timeout").size(), 1u);
}

TEST_F(Requests, ARetriedXcmdGoesToTheHeadOfTheQueue) {
  session_device(10);
  session_device(11);
  req_ptr x = command(10, 1, 0x21, {1}, nullptr);
  x->xcmd = 1;
  x->cmdid = 77;
  x->sent_at = now_ms();
  req_ptr plain = command(10, 2, 0x21, {1}, nullptr);
  plain->sent_at = now_ms();
  {
    std::lock_guard guard(request_lock());
    wait_list().append(std::move(plain));
    wait_list().append(std::move(x));
    cmd_queue().append(command(11, 1, 0x21, {1}, nullptr));
  }
  advance_ms(7000);
  supervision_expiry();
  std::lock_guard guard(request_lock());
  ASSERT_EQ(cmd_queue().size(), 3u);
  const req* first = cmd_queue().first();
  EXPECT_EQ(first->cmdid, 77u);
  EXPECT_EQ(first->retries, 1);
  EXPECT_EQ(first->next->device_id, 11u);
  EXPECT_EQ(first->next->next->cmd_number, 2);
  EXPECT_EQ(lines_with("cmdid 77").size(), 1u);
}

TEST_F(Requests, OnlyAFailedXcmdSendsReport23) {
  netnode_device& d = session_device(12);
  auto xcmd = [&](uint8_t number, uint32_t cmdid) {
    req_ptr q = command(12, number, 0x21, {1}, nullptr);
    q->xcmd = 1;
    q->cmdid = cmdid;
    q->max_retries = 0;
    q->timeout = 1000;
    q->xcmd_copy.assign(40, 0);
    q->xcmd_copy[0] = 22;
    store_le32(&q->xcmd_copy[8], cmdid);
    return q;
  };
  queue(xcmd(1, 500));
  command_pass();
  EXPECT_TRUE(complete_command_ack(d, 1, 0));
  EXPECT_TRUE(take_host().reports.empty());
  EXPECT_EQ(lines_with("req_complete(): not reporting successful completion").size(), 1u);

  queue(xcmd(2, 501));
  command_pass();
  advance_ms(1000);
  supervision_expiry();
  const auto reports = take_host().reports;
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].size(), 28u);
  EXPECT_EQ(reports[0][0], 0x17);
  EXPECT_EQ(le32_at(&reports[0][7]), 501u);
  EXPECT_EQ(reports[0][11], 143);
}

TEST_F(Requests, TheCommandThreadSendsWhatIsQueued) {
  session_device(13);
  start_command_thread();
  queue(command(13, 1, 0x21, {1}, nullptr));
  post_commands();
  ASSERT_TRUE(devcore::test::wait_until([] { return buffers()->full_count() == 1; }));
  stop_command_thread();
  EXPECT_EQ(lines_with("commands thread starting").size(), 1u);
  EXPECT_EQ(lines_with("commands thread terminating").size(), 1u);
  EXPECT_EQ(lines_with("netnode_cmd(): command rcb is zero").size(), 1u);
}

TEST_F(Requests, SendAppNeedsRegistrationAndSession) {
  netnode_device& d = session_device(14);
  pkt_buf* buf = buffers()->take();
  buf->device = &d;
  d.in_session = 0;
  EXPECT_EQ(send_app(d, buf, 0x45, nullptr, 0), -1);
  d.registered = 0;
  EXPECT_EQ(send_app(d, buf, 0x45, nullptr, 0), -1);
  buffers()->give_back(buf);
  EXPECT_EQ(lines_with("netnode.send_app(14): not in session").size(), 1u);
  EXPECT_EQ(lines_with("netnode.send_app(14): no registration").size(), 1u);
  EXPECT_TRUE(take_datagrams().empty());
}

}  // namespace
}  // namespace qardoa::devcore::netnode
