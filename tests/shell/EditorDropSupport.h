#pragma once

// What the test hosts' editor scenarios do as a musician would, in either format: a sample file
// dragged from a desktop file manager onto the editor, a drag of the pointer over the waveform,
// and the reading of what a state holds. `serve` is one turn of the host's loop (idle calls, or
// the frame's run loop) that keeps the editor going meanwhile.

#include "tests/shell/EditorTestHostSupport.h"
#include "tests/shell/TestHostSupport.h"
#include "tests/support/XdndSource.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <vector>

namespace test_host {

// Serves the editor until the condition holds, for at most the time a loaded machine needs.
inline bool ServeUntil(const std::function<void()>& serve, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) {
      return true;
    }
    serve();
  }
  return condition();
}

// Drags the file from a source of its own (on a thread of its own, as a file manager drags over
// a running host) to the middle of an editor of the size and drops it there.
inline TXdndSource::TResult DragFileOntoEditor(const TEditorHostDisplay::TSize& size, const std::string& path,
                                               const std::function<void()>& serve) {
  const char* display = std::getenv("DISPLAY");
  TXdndSource source(display ? display : "");
  auto drag = std::async(std::launch::async, [&] {
    return source.Drag(size.mWidth / 2, size.mHeight / 2, {"text/uri-list"},
                       "file://" + std::regex_replace(path, std::regex(" "), "%20") + "\r\n", true);
  });
  while (drag.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    serve();
  }
  return drag.get();
}

// Button 1 pressed at a fifth of the editor's width, moved in ten steps to seven tenths and
// released, on the row at 45 % of its height: over the full editor's waveform.
inline void DragAcrossTheWaveform(Display* x, const TEditorHostDisplay::TSize& size,
                                  const std::function<void()>& serve) {
  const int row = size.mHeight * 45 / 100;
  XTestFakeMotionEvent(x, DefaultScreen(x), size.mWidth / 5, row, 0);
  XTestFakeButtonEvent(x, 1, True, 0);
  for (int step = 1; step <= 10; ++step) {
    XTestFakeMotionEvent(x, DefaultScreen(x), size.mWidth / 5 + step * (size.mWidth / 2) / 10, row, 0);
    XSync(x, False);
    serve();
  }
  XTestFakeButtonEvent(x, 1, False, 0);
  XSync(x, False);
}

// True when the instrument's selection lies inside its sample, past its start.
inline bool SelectsInsideTheSample(const std::string& instrumentXml) {
  std::smatch start, end;
  return std::regex_search(instrumentXml, start, std::regex("<SelectionRangeStart>(\\d+)</SelectionRangeStart>")) &&
         std::regex_search(instrumentXml, end, std::regex("<SelectionRangeEnd>(\\d+)</SelectionRangeEnd>")) &&
         std::stol(start[1]) > 0 && std::stol(end[1]) > std::stol(start[1]);
}

// The "Instrument.xml" of an instrument file's bytes, read back by unzip from the home folder.
inline std::string InstrumentXmlOf(const std::vector<uint8_t>& instrumentFile, const std::string& home) {
  const std::string path = WriteFile(home + "/given.xkvi", instrumentFile);
  int status = 0;
  return path.empty() ? std::string() : CommandOutput("unzip -p '" + path + "' Instrument.xml", status);
}

// What a state made in the editor must hold for the user's link to the original file and the
// sample's selection to survive a reload.
inline void CheckEditedStateMembers(const std::string& instrumentXml) {
  for (const char* member : {"<FileName>", "<FileModificationDate>", "<FileModificationDayTime>",
                             "<SelectedSampleIndex>0</SelectedSampleIndex>"}) {
    Check(instrumentXml.find(member) != std::string::npos, std::string("the edited state holds ") + member);
  }
}

}  // namespace test_host
