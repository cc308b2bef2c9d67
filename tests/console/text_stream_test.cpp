// File streams, the console streams and the error latch, each test in a fresh temporary
// directory that is the current directory while it runs (file names are relative, as
// the programs use them). Each test's streams are bound in the stream set of a console of
// the fixture's own, so every test starts with a latch of its own; the console tests run
// whole routines on the memory terminal.
#include "console/streams/text_stream.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/base/descriptor_io.h"
#include "console/program/program.h"
#include "console/streams/io_error.h"
#include "console/streams/stream_set.h"
#include "console/text_console/console.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/program_run.h"
#include "tests/support/scripted_clock.h"

namespace {

namespace fs = std::filesystem;

std::string file_text(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void make_file(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

bool fd_is_open(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

class StreamTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    char pattern[] = "/tmp/stream_test_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fs::current_path(folder_);
  }
  void TearDown() override {
    close_all_streams(console.streams());
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  // Opens `name` for writing the way most steps do: bind, then create.
  void create(TextStream& s, const char* name) { create(console, s, name); }
  static void create(Console& on, TextStream& s, const char* name) {
    create(on.streams(), s, name);
  }
  static void create(StreamSet& set, TextStream& s, const char* name) {
    bind_stream(set, s, name);
    create_stream(s);
  }

  fs::path previous_;
  fs::path folder_;
  Console console;  // the latch and the open streams of the test
};

// ---- opening -----------------------------------------------------------------------

TEST_F(StreamTest, CreateEmptiesAnExistingFileOfAnySize) {
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, stream_buffer_size, std::size_t{100000}}) {
    SCOPED_TRACE(size);
    make_file("old.dat", std::string(size, 'x'));
    TextStream s;
    create(s, "old.dat");
    EXPECT_EQ(s.state, StreamState::Writing);
    write_string(s, "ab");
    close_stream(s);
    EXPECT_EQ(file_text("old.dat"), "ab");
  }
  EXPECT_EQ(console.io_error(), 0);
}

TEST_F(StreamTest, CreateMakesANewFile) {
  TextStream s;
  create(s, "new.lst");
  close_stream(s);
  EXPECT_EQ(console.io_error(), 0);
  ASSERT_TRUE(fs::exists("new.lst"));
  EXPECT_EQ(fs::file_size("new.lst"), 0u);
}

TEST_F(StreamTest, AppendWritesAtTheEndOfAnExistingFile) {
  make_file("log.lst", "first\r\n");
  TextStream s;
  bind_stream(console.streams(), s, "log.lst");
  append_stream(s);
  write_string(s, "second");
  end_line(s);
  close_stream(s);
  EXPECT_EQ(console.io_error(), 0);
  EXPECT_EQ(file_text("log.lst"), "first\r\nsecond\r\n");
}

TEST_F(StreamTest, AppendToAMissingFileFailsAndCreatesNothing) {
  TextStream s;
  bind_stream(console.streams(), s, "bcounter.lst");
  append_stream(s);
  EXPECT_EQ(console.io_error(), io_code::file_not_found);
  EXPECT_EQ(io_error_location(console.streams().latch), "append_stream(bcounter.lst)");
  EXPECT_EQ(s.state, StreamState::Closed);
  EXPECT_FALSE(fs::exists("bcounter.lst"));
}

// Each reason an open can fail gets its own code; the stream stays closed.
TEST_F(StreamTest, AFailedOpenLatchesTheCodeOfItsReason) {
  fs::create_directory("folder");
  make_file("plain", "x");
  fs::create_symlink("loop", "loop");
  struct OpenCase {
    const char* name;
    bool append;
    uint16_t code;
  };
  const OpenCase cases[] = {
      {"missing.lst", true, io_code::file_not_found},
      {"nofolder/a.lst", true, io_code::path_not_found},
      {"nofolder/a.lst", false, io_code::path_not_found},
      {"folder/a.lst", true, io_code::file_not_found},
      {"plain/a.lst", false, io_code::path_not_found},
      {"plain/a.lst", true, io_code::path_not_found},
      {"folder", false, io_code::not_regular},
      {"folder", true, io_code::not_regular},
      {"", false, io_code::path_not_found},
      {"loop", false, io_code::link_refused},
      {"loop", true, io_code::link_refused},
      {"loop/a.lst", false, io_code::open_failed},
      {"loop/a.lst", true, io_code::open_failed},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.append ? "append " : "create ") << '"' << c.name << '"');
    Console fresh;  // a latch of its own
    TextStream s;
    bind_stream(fresh.streams(), s, c.name);
    c.append ? append_stream(s) : create_stream(s);
    EXPECT_EQ(fresh.io_error(), c.code);
    EXPECT_EQ(s.state, StreamState::Closed);
    EXPECT_EQ(s.fd, -1);
  }
  EXPECT_FALSE(fs::exists("folder/a.lst"));
}

TEST_F(StreamTest, RunningOutOfDescriptorsLatchesTooManyOpenFiles) {
  // A low soft limit keeps the number of descriptors to use up small.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) held.push_back(fd);
  const int dup_error = errno;
  // Only plain calls until the descriptors are back: the sanitizers' own checks may
  // need one.
  TextStream s;
  bind_stream(console.streams(), s, "one_too_many.dat");
  create_stream(s);
  for (int fd : held) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_EQ(dup_error, EMFILE) << "descriptors ran out for another reason";
  EXPECT_EQ(console.io_error(), io_code::too_many_open_files);
  EXPECT_EQ(s.state, StreamState::Closed);
}

TEST_F(StreamTest, NamesLongerThan79BytesAreCut) {
  const std::string long_name(100, 'n');
  TextStream s;
  create(s, long_name.c_str());
  close_stream(s);
  EXPECT_EQ(console.io_error(), 0);
  EXPECT_EQ(std::string(s.name), long_name.substr(0, stream_name_max));
  EXPECT_TRUE(fs::exists(long_name.substr(0, stream_name_max)));
  EXPECT_FALSE(fs::exists(long_name.substr(0, stream_name_max + 1)));
}

// ---- writing -----------------------------------------------------------------------

TEST_F(StreamTest, BytesReachTheFileExactlyAsWritten) {
  TextStream s;
  create(s, "bytes.da0");
  write_string(s, std::string_view("a\0b", 3));
  write_char(s, 0x00);
  write_char(s, 0xFF);
  write_char(s, '\n');
  end_line(s);
  write_string(s, "z\xDB");
  write_int32(s, -42);
  end_write(s);
  close_stream(s);
  EXPECT_EQ(console.io_error(), 0);
  EXPECT_EQ(file_text("bytes.da0"), std::string("a\0b\0\xFF\n\r\nz\xDB-42", 13));
}

TEST_F(StreamTest, WriteInt32IsPlainDecimal) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {7, "7"},
               {-7, "-7"},
               {10, "10"},
               {99, "99"},
               {100, "100"},
               {-305, "-305"},
               {9999, "9999"},
               {-1000000, "-1000000"},
               {INT32_MAX, "2147483647"},
               {INT32_MIN, "-2147483648"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TextStream s;
    create(s, "number.lst");
    write_int32(s, c.value);
    close_stream(s);
    EXPECT_EQ(file_text("number.lst"), c.text);
  }
}

// Small writes stay in the stream until close, so a pass costs one write per file;
// a full buffer is written at once, so no amount of output is ever too much.
TEST_F(StreamTest, FileBytesAreWrittenWhenTheBufferFillsAndAtClose) {
  std::string big;
  for (std::size_t i = 0; i < 3 * stream_buffer_size + 17; ++i)
    big += static_cast<char>('a' + i % 26);
  TextStream s;
  create(s, "big.dat");
  write_string(s, "small");
  EXPECT_EQ(fs::file_size("big.dat"), 0u);
  write_string(s, big);
  EXPECT_EQ(fs::file_size("big.dat") % stream_buffer_size, 0u);
  EXPECT_GE(fs::file_size("big.dat"), 3 * stream_buffer_size);
  close_stream(s);
  EXPECT_EQ(console.io_error(), 0);
  EXPECT_EQ(file_text("big.dat"), "small" + big);
}

TEST_F(StreamTest, AFailedWriteLatchesAtCloseAndStillReleasesTheFile) {
  const FileSizeLimit full(0);
  TextStream s;
  create(s, "full.dat");
  ASSERT_EQ(console.io_error(), 0);
  const int fd = s.fd;
  write_string(s, "abc");
  end_line(s);
  EXPECT_EQ(console.io_error(), 0)
      << "nothing should be written before the buffer fills or the close";
  close_stream(s);
  EXPECT_EQ(console.io_error(), io_code::write_failed);
  EXPECT_EQ(io_error_location(console.streams().latch), "close_stream(full.dat)");
  EXPECT_EQ(s.state, StreamState::Closed);
  EXPECT_FALSE(fd_is_open(fd));
}

TEST_F(StreamTest, AFailedWriteWhenTheBufferFillsLatchesAtOnce) {
  const FileSizeLimit full(0);
  TextStream s;
  create(s, "full.dat");
  write_string(s, std::string(stream_buffer_size + 1, 'x'));
  EXPECT_EQ(console.io_error(), io_code::write_failed);
  EXPECT_EQ(io_error_location(console.streams().latch), "write_string(full.dat)");
  close_stream(s);
  EXPECT_EQ(console.io_error(), io_code::write_failed) << "the close has nothing left to fail on";
  EXPECT_EQ(s.state, StreamState::Closed);
}

// Each opening of a file is one step (a record, a log block, a pass of bytes): a write
// that fails part-way takes back everything that opening wrote, so the file ends on the
// last whole step, and the report says it was cut back.
TEST_F(StreamTest, AWriteThatFailsPartWayCutsTheFileBackToItsLastWholeStep) {
  const std::string first(100, 'a');
  const std::string big(stream_buffer_size + 300, 'b');  // one full buffer, then the rest
  make_file("log.lst", "");
  {
    const FileSizeLimit limit(100 + stream_buffer_size + 50);
    TextStream s;
    bind_stream(console.streams(), s, "log.lst");
    append_stream(s);
    write_string(s, first);
    close_stream(s);
    ASSERT_EQ(console.io_error(), 0);
    append_stream(s);
    write_string(s, big);  // the first buffer fits the limit; the close crosses it
    EXPECT_EQ(console.io_error(), 0);
    close_stream(s);
  }
  EXPECT_EQ(console.io_error(), io_code::write_failed);
  EXPECT_EQ(io_error_location(console.streams().latch), "close_stream(log.lst)");
  EXPECT_EQ(file_text("log.lst"), first);
  EXPECT_EQ(io_error_report(console.streams().latch).view(),
            "Runtime error 101 at close_stream(log.lst).\r\n"
            "log.lst: File too large\r\n"
            "The file was cut back to the end of its last whole step.\r\n");
}

// Anyone who may write to the run's folder could put a link there under a run file's
// name; neither a create nor an append may follow it, and the file it points at stays
// as it was.
TEST_F(StreamTest, OpensRefuseASymbolicLinkAndLeaveItsTargetAlone) {
  make_file("victim", "precious");
  fs::create_symlink(folder_ / "victim", "bcounter.lst");
  fs::create_symlink(folder_ / "nowhere", "dangling.lst");
  for (const char* name : {"bcounter.lst", "dangling.lst"}) {
    for (const bool append : {false, true}) {
      SCOPED_TRACE(testing::Message() << (append ? "append " : "create ") << name);
      Console fresh;  // a latch of its own
      TextStream s;
      bind_stream(fresh.streams(), s, name);
      append ? append_stream(s) : create_stream(s);
      write_string(s, "overwritten");
      close_stream(s);
      EXPECT_EQ(fresh.io_error(), io_code::link_refused);
      EXPECT_EQ(io_error_location(fresh.streams().latch),
                std::string(append ? "append_stream(" : "create_stream(") + name + ")");
    }
  }
  EXPECT_EQ(file_text("victim"), "precious");
  EXPECT_FALSE(fs::exists("nowhere"));
}

// A FIFO, a device, a socket or a folder in a file's place is refused at once with its
// own code, whether someone reads the FIFO or not, and nothing reaches it: the open
// neither waits for a reader nor hands the records to one.
TEST_F(StreamTest, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  ASSERT_EQ(::mkfifo("read_fifo", 0600), 0);
  const int reader = ::open("read_fifo", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "socket");
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_directory("folder");
  for (const char* name : {"fifo", "read_fifo", "socket", "folder", "/dev/null"}) {
    for (const bool append : {false, true}) {
      SCOPED_TRACE(testing::Message() << (append ? "append " : "create ") << name);
      Console fresh;  // a latch of its own
      TextStream s;
      bind_stream(fresh.streams(), s, name);
      append ? append_stream(s) : create_stream(s);
      EXPECT_EQ(s.state, StreamState::Closed);
      EXPECT_EQ(s.fd, -1);
      write_string(s, "record");
      close_stream(s);
      EXPECT_EQ(fresh.io_error(), io_code::not_regular);
      EXPECT_EQ(io_error_location(fresh.streams().latch),
                std::string(append ? "append_stream(" : "create_stream(") + name + ")");
    }
  }
  char got[8];
  EXPECT_LE(::read(reader, got, sizeof got), 0) << "bytes reached the FIFO's reader";
  ::close(reader);
  ::close(listener);
}

// An append that must find the file at the size our last write left: another size means
// someone else changed it, so the stream stays closed, latches 20 and writes nothing.
TEST_F(StreamTest, AppendAtAKnownSizeRefusesAFileChangedFromOutside) {
  make_file("log.lst", "ours\r\n");
  TextStream s;
  bind_stream(console.streams(), s, "log.lst");
  append_stream_at(s, 6);
  EXPECT_EQ(s.state, StreamState::Writing);
  write_string(s, "more");
  close_stream(s);
  EXPECT_EQ(console.io_error(), 0);
  EXPECT_EQ(stream_file_size(s), 10u);
  for (const std::uint64_t expected : {std::uint64_t{0}, std::uint64_t{9}, std::uint64_t{11}}) {
    SCOPED_TRACE(expected);
    Console fresh;  // a latch of its own
    bind_stream(fresh.streams(), s, "log.lst");
    append_stream_at(s, expected);
    EXPECT_EQ(s.state, StreamState::Closed);
    write_string(s, "lost");
    EXPECT_EQ(fresh.io_error(), io_code::changed_outside);
    EXPECT_EQ(io_error_location(fresh.streams().latch), "append_stream(log.lst)");
    EXPECT_EQ(file_text("log.lst"), "ours\r\nmore");
  }
}

// A pipe far smaller than the output and a reader that drains it slowly keep the writer
// blocked, while a stream of signals (handled without restarting) breaks into its writes:
// some come back interrupted, some short. Every byte must still arrive, in order. A
// stream refuses a FIFO, so this drives write_all, which every stream and terminal
// write goes through, on the FIFO's descriptor.
void ignore_signal(int) {}

TEST_F(StreamTest, InterruptedAndShortWritesAreCarriedOnUntilDone) {
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  struct sigaction handler {
  }, saved{};
  handler.sa_handler = ignore_signal;
  ASSERT_EQ(::sigaction(SIGUSR1, &handler, &saved), 0);

  std::string sent;
  for (int i = 0; i < 200000; ++i) sent += static_cast<char>(i * 7 % 251);
  // Both ends are open before the first signal: an open interrupted by it would leave the
  // other end's thread waiting for a partner forever. A non-blocking open of the read end
  // returns at once, and with a reader there the write end's open does not wait either.
  const int read_end = ::open("pipe", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(read_end, 0);
  const int fd = ::open("pipe", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fcntl(read_end, F_SETFL, ::fcntl(read_end, F_GETFL) & ~O_NONBLOCK), 0);
  ::fcntl(read_end, F_SETPIPE_SZ, 4096);
  std::string received;
  std::thread reader([&] {
    char chunk[700];
    for (ssize_t n; (n = ::read(read_end, chunk, sizeof chunk)) != 0;) {
      if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    ::close(read_end);
  });
  std::atomic<bool> writing{true};
  const pthread_t writer = ::pthread_self();
  std::thread interrupter([&] {
    while (writing) {
      ::pthread_kill(writer, SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });

  const std::size_t done = write_all(fd, sent.data(), sent.size());
  ::close(fd);
  writing = false;
  interrupter.join();
  reader.join();
  ::sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_EQ(done, sent.size());
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes arrived";
}

// ---- streams in the wrong state ----------------------------------------------------

TEST_F(StreamTest, ClosingAStreamThatIsNotOpenLatches103) {
  TextStream s;
  create(s, "twice.lst");
  close_stream(s);
  ASSERT_EQ(console.io_error(), 0);
  close_stream(s);
  EXPECT_EQ(console.io_error(), io_code::not_open);
  EXPECT_EQ(io_error_location(console.streams().latch), "close_stream(twice.lst)");
}

TEST_F(StreamTest, EveryWriteToAStreamNotOpenForWritingLatches105) {
  const struct {
    const char* operation;
    void (*write)(TextStream&);
  } cases[] = {
      {"write_string", [](TextStream& s) { write_string(s, "x"); }},
      {"write_char", [](TextStream& s) { write_char(s, 'x'); }},
      {"write_int32", [](TextStream& s) { write_int32(s, 1); }},
      {"end_write", [](TextStream& s) { end_write(s); }},
      {"end_line", [](TextStream& s) { end_line(s); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    Console fresh;  // a latch of its own
    TextStream s;
    create(fresh, s, "closed.lst");
    close_stream(s);
    c.write(s);
    EXPECT_EQ(fresh.io_error(), io_code::not_open_for_writing);
    EXPECT_EQ(io_error_location(fresh.streams().latch), std::string(c.operation) + "(closed.lst)");
    EXPECT_EQ(file_text("closed.lst"), "");
  }
}

TEST_F(StreamTest, EveryReadFromAStreamNotOpenForReadingLatches104) {
  const struct {
    const char* operation;
    void (*read)(TextStream&);
  } cases[] = {
      {"read_int32",
       [](TextStream& s) { EXPECT_EQ(read_int32_or_refuse(s), std::optional<int32_t>(0)); }},
      {"read_line_text",
       [](TextStream& s) {
         char line[line_text_max];
         EXPECT_EQ(read_line_text(s, line), 0u);
       }},
      {"end_line_read", [](TextStream& s) { end_line_read(s); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    Console fresh;  // a latch of its own
    TextStream s;
    create(fresh, s, "out.lst");
    c.read(s);
    EXPECT_EQ(fresh.io_error(), io_code::not_open_for_reading);
    EXPECT_EQ(io_error_location(fresh.streams().latch), std::string(c.operation) + "(out.lst)");
  }
}

// ---- the latch ---------------------------------------------------------------------

// After a failure no stream takes a byte, but files are still opened, emptied and closed,
// and the report keeps naming the first failure.
TEST_F(StreamTest, TheLatchSilencesWritesButNotOpensAndCloses) {
  make_file("full_before.lst", "old contents");
  TextStream early, late, missing;
  create(early, "early.lst");
  write_string(early, "kept");
  bind_stream(console.streams(), missing, "missing.lst");
  append_stream(missing);
  ASSERT_EQ(console.io_error(), io_code::file_not_found);

  write_string(early, "lost");
  write_int32(early, 5);
  end_line(early);
  create(late, "full_before.lst");
  EXPECT_EQ(late.state, StreamState::Writing);
  write_char(late, 'x');
  const int late_fd = late.fd;
  close_stream(late);
  close_stream(early);
  EXPECT_EQ(console.io_error(), io_code::file_not_found);
  EXPECT_EQ(file_text("early.lst"), "kept") << "bytes taken before the failure are written out";
  EXPECT_EQ(file_text("full_before.lst"), "");
  EXPECT_FALSE(fd_is_open(late_fd));

  // Later failures, consequences or not, leave the first one's code and place.
  close_stream(late);
  fs::create_directory("folder");
  create(late, "folder");
  EXPECT_EQ(late.state, StreamState::Closed);
  EXPECT_EQ(console.io_error(), io_code::file_not_found);
  EXPECT_EQ(io_error_location(console.streams().latch), "append_stream(missing.lst)");
}

// ---- reading from the buffer ------------------------------------------------------
// A stream whose buffer already holds the input: the token and line rules without a
// console. Such a stream has nothing to refill from, so the end of the buffer is the end
// of data.

void load(StreamSet& set, TextStream& s, std::string_view bytes) {
  bind_stream(set, s, "input.txt");
  s.state = StreamState::Reading;
  std::memcpy(s.buffer, bytes.data(), bytes.size());
  s.count = bytes.size();
  s.position = 0;
}

std::string line_of(TextStream& s) {
  char line[line_text_max];
  const std::size_t length = read_line_text(s, line);
  return {line, length};
}

TEST_F(StreamTest, ReadInt32TakesOneTokenAndLeavesTheRest) {
  const struct {
    std::string_view input;
    int32_t value;
    bool refused;
    std::string_view rest;  // the rest of the line after the read
  } cases[] = {
      {"12 34\r\n", 12, false, " 34"},
      {" \t\r\n\r\n  -7\r\n", -7, false, ""},
      {"$1f,\r\n", 0, true, ""},
      {"abc def\r\n", 0, true, " def"},
      {"12abc\r\n", 0, true, ""},
      {"2147483648\r\n", 0, true, ""},
      {"$FFFFFFFF\r\n", -1, false, ""},
      {"   \r\n\r\n", 0, false, ""},
      {"", 0, false, ""},
      {"99", 99, false, ""},
      // the token is the whole word: one longer than 32 bytes is refused whole
      {"00000000000000000000000000000001 2\r\n", 1, false, " 2"},
      {"000000000000000000000000000000001 2\r\n", 0, true, " 2"},
      {"0000000000000000000000000000000000000001\r\n", 0, true, ""},
      // control bytes and space separate; DEL and bytes from 80h on belong to the token
      {"\x01\x1f\x20"
       "5\x7f"
       "6 7\r\n",
       0, true, " 7"},
      {"\x0c"
       "1\xDB"
       "2\r\n",
       0, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << '"');
    TextStream s;
    load(console.streams(), s, c.input);
    const std::optional<int32_t> value = read_int32_or_refuse(s);
    EXPECT_EQ(!value, c.refused);
    EXPECT_EQ(value.value_or(0), c.value);
    EXPECT_EQ(console.io_error(), 0) << "a refusal latches nothing";
    EXPECT_EQ(line_of(s), c.rest);
  }
}

TEST_F(StreamTest, ReadLineTextStopsAtCarriageReturnOr255Bytes) {
  TextStream s;
  const std::string long_line(300, 'L');
  load(console.streams(), s, long_line + "\r\nnext\r\n");
  EXPECT_EQ(line_of(s), long_line.substr(0, 255));
  EXPECT_EQ(line_of(s), long_line.substr(255));
  EXPECT_EQ(line_of(s), "") << "the CR stays unread";
  end_line_read(s);
  EXPECT_EQ(line_of(s), "next");
  end_line_read(s);
  EXPECT_EQ(line_of(s), "");
  EXPECT_EQ(console.io_error(), 0);
}

TEST_F(StreamTest, EndLineReadDropsOneLineAndOnlyAnLfRightAfterItsCr) {
  const struct {
    std::string_view input;
    std::string_view next_line;
  } cases[] = {
      {"skipped\r\nkept\r\n", "kept"},
      {"skipped\rkept\r", "kept"},
      {"\r\n\r\nkept", ""},
      {"skipped\r\n\nkept", "\nkept"},
      {"no end", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << '"');
    TextStream s;
    load(console.streams(), s, c.input);
    end_line_read(s);
    EXPECT_EQ(line_of(s), c.next_line);
  }
  EXPECT_EQ(console.io_error(), 0);
}

TEST_F(StreamTest, WhileLatchedReadsTakeNothing) {
  TextStream s;
  load(console.streams(), s, "42 rest\r\n");
  latch_io_error(console.streams().latch, io_code::write_failed, "write", "x");
  EXPECT_EQ(read_int32_or_refuse(s), std::optional<int32_t>(0));
  EXPECT_EQ(line_of(s), "");
  end_line_read(s);
  EXPECT_EQ(s.position, 0u);
  EXPECT_EQ(console.io_error(), io_code::write_failed);
  console.streams().latch = {};  // unlatched again
  EXPECT_EQ(read_int32_or_refuse(s), std::optional<int32_t>(42));
}

// ---- lifetime ----------------------------------------------------------------------

TEST_F(StreamTest, AStreamGoingAwayOpenIsWrittenOutAndClosed) {
  int fd = -1;
  {
    TextStream s;
    create(s, "scoped.lst");
    write_string(s, "left open");
    fd = s.fd;
  }
  EXPECT_EQ(file_text("scoped.lst"), "left open");
  EXPECT_FALSE(fd_is_open(fd));
  close_all_streams(console.streams());  // the chain must not still point at the dead stream
}

TEST_F(StreamTest, RebindingAnOpenStreamClosesItFirst) {
  TextStream s;
  create(s, "first.lst");
  write_string(s, "one");
  const int fd = s.fd;
  create(s, "second.lst");
  write_string(s, "two");
  close_stream(s);
  EXPECT_EQ(console.io_error(), 0);
  EXPECT_EQ(file_text("first.lst"), "one");
  EXPECT_EQ(file_text("second.lst"), "two");
  EXPECT_FALSE(fd_is_open(fd));
}

TEST_F(StreamTest, CloseAllStreamsWritesOutAndClosesEveryOpenFile) {
  TextStream a, b, c;
  create(a, "a.lst");
  create(b, "b.lst");
  create(c, "c.lst");
  write_string(a, "A");
  write_string(b, "B");
  close_stream(b);
  write_string(c, "C");
  close_all_streams(console.streams());
  EXPECT_EQ(console.io_error(), 0);
  EXPECT_EQ(a.state, StreamState::Closed);
  EXPECT_EQ(c.state, StreamState::Closed);
  EXPECT_EQ(file_text("a.lst"), "A");
  EXPECT_EQ(file_text("b.lst"), "B");
  EXPECT_EQ(file_text("c.lst"), "C");
}

// ---- the console streams -----------------------------------------------------------
// Whole routines run on the memory terminal, as main() would run them, each on a console
// of its own. What a routine sees it notes in the Seen record it is handed.

struct Seen {
  int32_t first = -1;
  int32_t second = -1;
  std::string line;
  uint16_t error = 0;
  bool sent_before_end = false;
  bool shown_on_terminal = false;
  bool refused = false;
  const MemoryTerminal* terminal = nullptr;  // the terminal the routine runs on
};

// A number as the dialogue reads it: a refused token reads as 0 and is noted in `seen`.
int32_t read_number(Console& console, Seen& seen) {
  const std::optional<int32_t> value = read_int32_or_refuse(console.standard_input());
  if (!value) seen.refused = true;
  return value.value_or(0);
}

using SeeingRoutine = std::function<int(Console&, Seen&)>;

class ConsoleStreamTest : public StreamTest {
 protected:
  // Every program starts the console first; the routine under test is what follows. The
  // console is kept until the next run, for its screen.
  ProgramRun run_routine(const SeeingRoutine& routine, std::string_view keys,
                         MemoryTerminal& terminal) {
    seen = Seen{};
    seen.terminal = &terminal;
    memory_.reset();
    clock_.emplace();
    memory_.emplace(terminal, *clock_);
    terminal.type(keys);
    return memory_->run([this, &routine](Console& on) {
      on.start();
      return routine(on, seen);
    });
  }

  std::string screen_row(int y) const { return ::screen_row(memory_->screen(), y); }

  Seen seen;

 private:
  std::optional<ScriptedClock> clock_;
  std::optional<MemoryConsole> memory_;
};

int read_number_then_line(Console& console, Seen& seen) {
  seen.first = read_number(console, seen);
  seen.line = line_of(console.standard_input());
  seen.error = console.io_error();
  return 0;
}

int read_two_numbers(Console& console, Seen& seen) {
  seen.first = read_number(console, seen);
  seen.second = read_number(console, seen);
  seen.error = console.io_error();
  return 0;
}

TEST_F(ConsoleStreamTest, ConsoleReadsWaitThroughBlankLinesAndLeaveTheRestOfTheLine) {
  const struct {
    std::string_view keys;
    int32_t value;
    std::string_view rest;
    bool refused;
  } cases[] = {
      {"12 34\r", 12, " 34", false},
      {"\r   \r\r-5\r", -5, "", false},
      {"$1f\r", 31, "", false},
      {"abc\r", 0, "", true},
      {"", 0, "", false},  // input ended before any token: 0 without error
      {"  \r", 0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys \"" << c.keys << '"');
    MemoryTerminal terminal;
    const ProgramRun run = run_routine(read_number_then_line, c.keys, terminal);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(seen.first, c.value);
    EXPECT_EQ(seen.line, c.rest);
    EXPECT_EQ(seen.refused, c.refused);
    EXPECT_EQ(seen.error, 0);
    EXPECT_EQ(terminal.pending_input(), "");
  }
}

TEST_F(ConsoleStreamTest, ConsoleNumbersOnOneLineOrManyReadAlike) {
  for (std::string_view keys : {"5 7\r", "5\r7\r", "5\r\r  7  \r"}) {
    SCOPED_TRACE(testing::Message() << "keys \"" << keys << '"');
    MemoryTerminal terminal;
    run_routine(read_two_numbers, keys, terminal);
    EXPECT_EQ(seen.first, 5);
    EXPECT_EQ(seen.second, 7);
    EXPECT_EQ(seen.error, 0);
  }
}

// Once latched, a read must not even wait for a line: the keys stay typed.
int latch_then_read(Console& console, Seen& seen) {
  TextStream missing;
  bind_stream(console.streams(), missing, "missing.lst");
  append_stream(missing);
  seen.first = read_number(console, seen);
  seen.line = line_of(console.standard_input());
  end_line_read(console.standard_input());
  seen.error = console.io_error();
  return 0;
}

TEST_F(ConsoleStreamTest, LatchedConsoleReadsTakeNoKeys) {
  MemoryTerminal terminal;
  run_routine(latch_then_read, "5\rline\r", terminal);
  EXPECT_EQ(seen.first, 0);
  EXPECT_EQ(seen.line, "");
  EXPECT_EQ(seen.error, io_code::file_not_found);
  EXPECT_EQ(terminal.pending_input(), "5\rline\r");
}

int write_line_to_console(Console& console, Seen& seen) {
  write_string(console.standard_output(), "hello ");
  write_int32(console.standard_output(), -12);
  seen.sent_before_end = seen.terminal->output().find("hello") != std::string::npos;
  end_line(console.standard_output());
  seen.shown_on_terminal = seen.terminal->output().find("hello -12") != std::string::npos;
  write_string(console.standard_output(), "tail");  // shown by program end, not by the routine
  return 0;
}

TEST_F(ConsoleStreamTest, ConsoleOutputShowsAtEndWriteAndAtProgramEnd) {
  MemoryTerminal terminal;
  const ProgramRun run = run_routine(write_line_to_console, "", terminal);
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(seen.sent_before_end) << "nothing reaches the terminal before end_write";
  EXPECT_TRUE(seen.shown_on_terminal) << "end_line must make the line visible at once";
  EXPECT_EQ(screen_row(1), "hello -12");
  EXPECT_EQ(screen_row(2), "tail");
}

int latch_then_write(Console& console, Seen&) {
  write_string(console.standard_output(), "before");
  end_write(console.standard_output());
  TextStream missing;
  bind_stream(console.streams(), missing, "missing.lst");
  append_stream(missing);
  write_string(console.standard_output(), " after");
  end_line(console.standard_output());
  return 0;
}

TEST_F(ConsoleStreamTest, LatchedConsoleWritesShowNothing) {
  MemoryTerminal terminal;
  run_routine(latch_then_write, "", terminal);
  EXPECT_EQ(screen_row(1), "before");
}

// Files left open when the routine returns or ends early are written out by program end.
int leave_file_open_and_end_early(Console& console, TextStream& left_open) {
  bind_stream(console.streams(), left_open, "left.lst");
  create_stream(left_open);
  write_string(left_open, "not lost");
  end_program(3);
}

TEST_F(ConsoleStreamTest, ProgramEndWritesOutFilesLeftOpen) {
  MemoryTerminal terminal;
  TextStream left_open;
  const ProgramRun run = run_routine(
      [&left_open](Console& on, Seen&) { return leave_file_open_and_end_early(on, left_open); }, "",
      terminal);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(file_text("left.lst"), "not lost");
}

// ---- the error report --------------------------------------------------------------

int fail_then_check(Console& console, int report_case) {
  TextStream s;
  switch (report_case) {
    case 1:
      bind_stream(console.streams(), s, "missing.lst");
      append_stream(s);
      break;
    case 2:
      bind_stream(console.streams(), s, "folder");
      create_stream(s);
      break;
    case 3:
      bind_stream(console.streams(), s, "x.lst");
      close_stream(s);
      break;
    default: break;
  }
  check_io_error(console);
  return 0;  // reached only when nothing failed
}

TEST_F(ConsoleStreamTest, CheckIoErrorReportsTheCodeAndPlaceAndEndsWithTheCode) {
  fs::create_directory("folder");
  const struct {
    int which;
    std::string_view keys;
    int status;
    std::string_view report;
  } cases[] = {
      {0, "", 0, ""},
      {1, "", 2,
       "Runtime error 002 at append_stream(missing.lst).\r\n"
       "missing.lst: No such file or directory\r\n"},
      {2, "", 19, "Runtime error 019 at create_stream(folder).\r\n"},
      {3, "", 103, "Runtime error 103 at close_stream(x.lst).\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.which);
    MemoryTerminal terminal;
    const ProgramRun run = run_routine(
        [&c](Console& on, Seen&) { return fail_then_check(on, c.which); }, c.keys, terminal);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.report, c.report);
    EXPECT_FALSE(terminal.in_console_mode());
  }
}

// The open-file limit lowered to the descriptors already open, for the object's life:
// the next open fails with EMFILE.
class NoDescriptorLeft {
 public:
  NoDescriptorLeft() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    const int next = ::dup(0);
    ::close(next);
    const rlimit limit{static_cast<rlim_t>(next), saved_.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  ~NoDescriptorLeft() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  NoDescriptorLeft(const NoDescriptorLeft&) = delete;
  NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;

 private:
  rlimit saved_{};
};

// After its first line the report gives the system's reason for a failed open or write,
// under the file's name, and before the cut-back line; a refusal that is the program's
// own judgement has none. The first failure's reason is the one that stays.
TEST_F(StreamTest, TheReportGivesTheSystemsReasonForAFailedOpenOrWrite) {
  make_file("log.lst", "ours");
  fs::create_directory("folder");
  const struct {
    const char* what;
    void (*fail)(StreamSet&);
    std::string_view report;
  } cases[] = {
      {"a read-only file system",
       [](StreamSet& set) {
         latch_io_error(set.latch, io_code::access_denied, "create_stream", "tdatheap.da0", EROFS);
       },
       "Runtime error 005 at create_stream(tdatheap.da0).\r\n"
       "tdatheap.da0: Read-only file system\r\n"},
      {"no permission",
       [](StreamSet& set) {
         latch_io_error(set.latch, io_code::access_denied, "append_stream", "bcounter.lst", EACCES);
       },
       "Runtime error 005 at append_stream(bcounter.lst).\r\n"
       "bcounter.lst: Permission denied\r\n"},
      {"a write past the file-size limit, cut back",
       [](StreamSet& set) {
         const FileSizeLimit limit(0);
         TextStream s;
         create(set, s, "big.dat");
         write_string(s, std::string(stream_buffer_size, 'x'));
         close_stream(s);
       },
       "Runtime error 101 at write_string(big.dat).\r\n"
       "big.dat: File too large\r\n"
       "The file was cut back to the end of its last whole step.\r\n"},
      {"too many open files",
       [](StreamSet& set) {
         const NoDescriptorLeft none;
         TextStream s;
         create(set, s, "new.lst");
       },
       "Runtime error 004 at create_stream(new.lst).\r\n"
       "new.lst: Too many open files\r\n"},
      {"a missing folder",
       [](StreamSet& set) {
         TextStream s;
         create(set, s, "gone/new.lst");
       },
       "Runtime error 003 at create_stream(gone/new.lst).\r\n"
       "gone/new.lst: No such file or directory\r\n"},
      {"a later failure",
       [](StreamSet& set) {
         latch_io_error(set.latch, io_code::access_denied, "create_stream", "first.lst", EROFS);
         latch_io_error(set.latch, io_code::write_failed, "close_stream", "second.lst", ENOSPC);
       },
       "Runtime error 005 at create_stream(first.lst).\r\n"
       "first.lst: Read-only file system\r\n"},
      {"changed outside",
       [](StreamSet& set) {
         TextStream s;
         bind_stream(set, s, "log.lst");
         append_stream_at(s, 99);
       },
       "Runtime error 020 at append_stream(log.lst).\r\n"},
      {"a folder in the file's place",
       [](StreamSet& set) {
         TextStream s;
         create(set, s, "folder");
       },
       "Runtime error 019 at create_stream(folder).\r\n"},
      {"a stream not open",
       [](StreamSet& set) {
         TextStream s;
         bind_stream(set, s, "log.lst");
         write_string(s, "x");
       },
       "Runtime error 105 at write_string(log.lst).\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StreamSet fresh;  // a latch of its own
    c.fail(fresh);
    EXPECT_EQ(io_error_report(fresh.latch).view(), c.report);
    close_all_streams(fresh);
  }
  EXPECT_EQ(file_text("log.lst"), "ours");
}

}  // namespace
