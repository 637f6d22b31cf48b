#pragma once

// TX11SystemClipboard: the system clipboard over X11 selections, the CLIPBOARD selection of
// the program's own connection. A hidden window of the program owns the selection while the
// program offers content; the requests of other programs for it are served from the GUI
// loop (the window system hands the clipboard's events over, DispatchClipboardEvent), larger
// blocks incrementally (INCR). Reading asks the owner to convert the selection into a
// property of the hidden window and waits a bounded time for the answer, pumping only the
// clipboard's own events of the connection; everything else stays queued for the loop.
//
// Offered targets: TARGETS; for text UTF8_STRING and "text/plain;charset=utf-8" (and the
// program's private target while ClipboardUsesPrivateFormat is on); "audio/wav" for audio;
// "image/png" for images.
//
// The sequence number counts the owner changes that the XFixes extension reports for other
// clients, so the program's own export reads back as nothing new.
//
//   TX11SystemClipboard clipboard(display);   // the connection outlives it
//   SetSystemClipboard(&clipboard);
//
// GUI thread only; every request holds TX11Display::Lock().

#include "app/platform/SystemClipboard.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

class TX11SystemClipboard : public TSystemClipboard {
public:
  explicit TX11SystemClipboard(Display* display);
  ~TX11SystemClipboard() override;
  TX11SystemClipboard(const TX11SystemClipboard&) = delete;
  TX11SystemClipboard& operator=(const TX11SystemClipboard&) = delete;

  // ---- TSystemClipboard
  bool CanOpen() override;
  int32_t SequenceNumber() override;
  bool IsFormatAvailable(TSystemClipboardFormat format) override;
  bool Read(TSystemClipboardFormat format, std::vector<uint8_t>& bytes) override;
  bool Write(TSystemClipboardFormat format, std::vector<uint8_t> bytes) override;

  // Takes the event when it is the clipboard's (a request for the selection, its loss, a step
  // of an incremental transfer, an owner change); true when it was.
  bool HandleEvent(XEvent& event);
  // Handles the clipboard's events already waiting on the connection.
  void ProcessPendingEvents();

  Display* XDisplay() const { return mDisplay; }
  // Before the connection closes: the hidden window goes, and the clipboard does nothing more.
  void OnConnectionClosing();
  bool IsConnectionOpen() const { return mDisplay != nullptr; }
  int32_t SequenceNumberSoFar() const { return mSequence; }
  // The hidden window that owns the selection; 0 before the first use.
  Window OwnerWindow() const { return mWindow; }
  // The program offers content now.
  bool OwnsSelection() const { return mOwnsSelection; }

  // Reads another selection than CLIPBOARD (a drag's XdndSelection) with the same bounded wait:
  // the bytes of the target when the owner answers with that type; false otherwise.
  bool ReadSelection(Atom selection, Atom target, Time time, std::vector<uint8_t>& bytes);

  // How long a read waits for the other program's answer.
  static constexpr int kReadTimeoutMilliseconds = 500;
  // Tests: the largest block a single property carries before a transfer goes incremental.
  void SetIncrementalThreshold(size_t bytes) { mChunkBytes = bytes; }
  size_t IncrementalThreshold() const { return mChunkBytes; }

private:
  struct TTransfer;
  bool EnsureWindow();
  bool IsClipboardEvent(const XEvent& event) const;
  static int IsClipboardEventOf(Display* display, XEvent* event, char* argument);
  void ServeRequest(const XSelectionRequestEvent& request);
  bool ContinueTransfer(const XPropertyEvent& event);
  void DropStaleTransfers();
  bool OffersTarget(Atom target) const;
  // Asks the owner to convert the selection to the target and reads the answer; false on a
  // refusal, a timeout, a wrong type or a transfer that breaks its own announcement.
  bool Convert(Atom target, std::vector<Atom> acceptedTypes, std::vector<uint8_t>& bytes) {
    return ConvertSelection(mClipboard, target, CurrentTime, std::move(acceptedTypes), bytes);
  }
  bool ConvertSelection(Atom selection, Atom target, Time time, std::vector<Atom> acceptedTypes,
                        std::vector<uint8_t>& bytes);
  void DropPropertyEvents();
  bool WaitForClipboardEvent(XEvent& event, int type, int timeoutMilliseconds);
  const std::vector<Atom>& OwnerTargets();
  std::vector<Atom> TargetsFor(TSystemClipboardFormat format) const;
  // The first target of the format that the owner offers; None when it offers none.
  Atom OfferedTargetFor(TSystemClipboardFormat format);
  // The clipboard selection's owner now (None: nobody), asked under the display's lock.
  Window SelectionOwner();
  void Log(const char16_t* text) const;

  Display* mDisplay;
  Window mWindow = 0;
  Atom mClipboard = 0, mTargets = 0, mIncr = 0, mUtf8String = 0, mTextPlainUtf8 = 0, mPrivateText = 0,
       mAudioWav = 0, mImagePng = 0, mProperty = 0, mAtomType = 0, mTimestamp = 0;
  int mXFixesEventBase = -1;
  int32_t mSequence = 0;
  Window mLastSeenOwner = 0;
  // Answers known for the current sequence number.
  int32_t mTargetsSequence = -1;
  std::vector<Atom> mOwnerTargets;
  // The last read, kept for the current sequence number.
  int32_t mReadSequence = -1;
  TSystemClipboardFormat mReadFormat = TSystemClipboardFormat::kText;
  bool mReadSucceeded = false;
  std::vector<uint8_t> mReadBytes;
  // The sequence number at which the owner failed to answer: nothing more is asked of it.
  int32_t mSilentSequence = -1;
  // What the program offers.
  bool mOwnsSelection = false;
  TSystemClipboardFormat mOwnFormat = TSystemClipboardFormat::kText;
  std::shared_ptr<const std::vector<uint8_t>> mContent;
  size_t mChunkBytes = 0;
  std::vector<std::unique_ptr<TTransfer>> mTransfers;
};

// Gives the event to the clipboard of its connection; true when that took it. The window
// system calls it for every event before its own translation.
bool DispatchClipboardEvent(XEvent& event);

// ReadSelection through the clipboard of the connection (made when the process has none yet).
bool ReadX11Selection(Display* display, Atom selection, Atom target, Time time, std::vector<uint8_t>& bytes);

// Destroys the clipboards made over the connection: the display's closing hook
// (SetX11ConnectionClosingHook), the connection closes next.
void ForgetClipboardsOfConnection(Display* display);

// The process's clipboard over the program's shared connection (X11Display.h): it works while
// a graph port or window keeps the connection open and goes with it, made again over the next
// one. The windowing start-up installs it (SetSystemClipboard).
TSystemClipboard* ProcessX11Clipboard();
