// sepatool stapel: one computation or check per line of stdin, one result line per input line.
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "framework/core/Text.h"
#include "iban/NVX_BIC.h"
#include "iban/NVX_IBAN.h"
#include "iban/NVX_Konto.h"

namespace sepatool {

namespace {

constexpr size_t kChunk = 1 << 16;

// True when stdin has more bytes (or its end) ready to be read at once.
bool InputWaiting() {
  pollfd Fd{STDIN_FILENO, POLLIN, 0};
  return poll(&Fd, 1, 0) > 0 && Fd.revents != 0;
}

// The first Count fields of a TAB-separated line; missing fields are empty.
template <size_t Count>
std::array<std::string_view, Count> Fields(std::string_view Line) {
  std::array<std::string_view, Count> F{};
  size_t Start = 0;
  for (size_t I = 0; I < Count; ++I) {
    const size_t Tab = Line.find('\t', Start);
    F[I] = Line.substr(Start, Tab == std::string_view::npos ? std::string_view::npos : Tab - Start);
    if (Tab == std::string_view::npos) break;
    Start = Tab + 1;
  }
  return F;
}

class TBatch {
 public:
  // Age: the note on old bank data that follows the notes on a German account.
  TBatch(bool Utf8, std::string Age) : Utf8_(Utf8), Age_(std::move(Age)) { Out_.reserve(2 * kChunk); }

  // One input line without its line end.
  void Line(std::string_view Raw) {
    std::string_view L = Raw;
    if (Utf8_) {
      Converted_ = fw::Utf8ToCp1252(Raw);
      L = Converted_;
    }
    // The answer is made in Windows-1252: straight into the output, or first apart for UTF-8.
    Result_.clear();
    std::string& R = Utf8_ ? Result_ : Out_;
    const std::array<std::string_view, 4> F = Fields<4>(L);
    const std::string_view Cmd = F[0];
    if (Cmd == "iban") {
      const std::string_view Land = F[1].empty() ? std::string_view("DE") : F[1];
      NVX_IBAN::ComputeIban(std::string(Land), std::string(F[2]), std::string(F[3]), Messages_, Iban_);
      R += Iban_;
      R += '\t';
      const size_t Notes = R.size();
      R += Messages_;
      // The notes on a German account, as sepatool iban gives them.
      AppendGermanAccountNotes(R, Notes, F[2], F[3], Iban_, Age_);
    } else if (Cmd == "pruefe-iban") {
      const bool Ok = NVX_IBAN::CheckIban(F[1]);
      R += Ok ? '1' : '0';
      R += '\t';
      if (!Ok) R += NVX_IBAN::IbanCheckMessage;
    } else if (Cmd == "pruefe-glaeubiger-id") {
      R += NVX_IBAN::CheckCreditorId(F[1]) ? '1' : '0';
    } else if (Cmd == "pruefe-konto") {
      const NVX_Konto::TAccountCheck C = NVX_Konto::CheckAccount(fw::Trim(F[1]), fw::Trim(F[2]));
      if (C == NVX_Konto::TAccountCheck::Valid) {
        R += '1';
      } else {
        R += "0\t";
        R += NVX_Konto::CheckReason(C);
      }
    } else {
      R.append("Fehler: unbekannter Befehl");
    }
    if (Utf8_) Out_ += fw::Cp1252ToUtf8(Result_);
    Out_ += '\n';
    if (Out_.size() >= kChunk) Flush();
  }

  // Hands the collected answers to stdout; with Now also out of stdio's buffer to the reader.
  void Flush(bool Now = false) {
    if (!Out_.empty() && std::fwrite(Out_.data(), 1, Out_.size(), stdout) != Out_.size()) Failed_ = true;
    Out_.clear();
    if (Now && std::fflush(stdout) != 0) Failed_ = true;
  }
  // True once output could not be written; the rest of the input is then not worked through.
  bool Failed() const { return Failed_; }

 private:
  bool Utf8_;
  std::string Age_;
  bool Failed_ = false;
  std::string Out_, Converted_, Result_, Messages_, Iban_;
};

}  // namespace

int RunStapel(const TArgs& Args) {
  const TParsedArgs P = ParseArgs(Args, {"kodierung", "datenbank"});
  if (!P.Positional.empty()) throw EUsage("unerwartetes Argument: " + P.Positional.front());
  const std::string Coding = fw::LowerCase(P.Get("kodierung", "utf-8"));
  bool Utf8 = true;
  if (Coding == "cp1252")
    Utf8 = false;
  else if (Coding != "utf-8")
    throw EUsage("unbekannte Kodierung: " + Coding + " (erlaubt: utf-8, cp1252)");

  // Old bank data are said in the notes of each German account.
  TBatch Batch(Utf8, UseBankDataOf(P, ParseNativeArgs(Args, {"kodierung", "datenbank"})));
  // Pending holds the start of a line whose end has not been read yet; only the newly read bytes
  // are searched for line ends, so long lines cost no repeated scans. Input is read as it comes
  // (read, not fread, which would wait for a full buffer), and the answers go out whenever no
  // further input is waiting, so that a program can talk to the batch line by line through pipes.
  std::string Pending;
  char Buf[kChunk];
  bool ReadError = false;
  while (!Batch.Failed()) {
    const ssize_t N = read(STDIN_FILENO, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) ReadError = true;
    if (N <= 0) break;
    // Every line of the chunk was sent before it was read: the rule files' folder is asked for
    // changes once for all of them, and a change made before a line was sent is seen by it.
    const NVX_BIC::TRuleFileScope RuleFiles;
    std::string_view Chunk(Buf, static_cast<size_t>(N));
    size_t Start = 0;
    for (size_t Lf = Chunk.find('\n'); Lf != std::string_view::npos; Lf = Chunk.find('\n', Start)) {
      std::string_view Line = Chunk.substr(Start, Lf - Start);
      if (!Pending.empty()) {
        Pending.append(Line);
        Line = Pending;
      }
      if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
      Batch.Line(Line);
      Pending.clear();
      Start = Lf + 1;
    }
    Pending.append(Chunk.substr(Start));
    if (!InputWaiting()) Batch.Flush(true);
  }
  if (!Pending.empty() && !Batch.Failed()) {
    std::string_view Line = Pending;
    if (Line.back() == '\r') Line.remove_suffix(1);
    Batch.Line(Line);
  }
  Batch.Flush();
  if (ReadError) {
    std::fputs("sepatool: Fehler beim Lesen der Standardeingabe\n", stderr);
    return 1;
  }
  return FinishOutput(0);
}

}  // namespace sepatool
