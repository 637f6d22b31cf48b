#pragma once

// Reading a sample file into a sample: plain audio files (also those stored inside song and
// instrument files), headerless raw data, or a scripting tool's import hook. This is the read
// the file handler's sample loading threads (and its synchronous loads) run.
//
// A read fills the sample's buffer block by block, tells the sample of each filled region,
// shows its progress in the status bar (" - Hit 'Escape' to cancel..."), stops at its next
// progress step when an abort waits, and paces itself: a 5 ms pause when it begins, a pause of
// 1 to 80 ms after every 5 ms of work spread over the processors, and for the prehear sample a
// note that starts once 200 ms are read, with the read kept at most 200 ms ahead of playback.
// The prehear sample's messages and pacing differ, and the metronome sample reads silently.
//
// Entries of archives are extracted under a unique name in "TempZipSamples" (or
// "TempZipPrehearSamples" for the prehear sample) inside the instance's temporary folder,
// never under their stored name, and deleted on every way out.

#include "views/files/SampleLoadJob.h"

// By the job's sample file type: 0 an audio file, 1 raw data, 2 the import hook; else false.
bool ReadSampleByType(TSampleLoadJob& job);
bool ReadSampleFile(TSampleLoadJob& job);
bool ReadRawSampleFile(TSampleLoadJob& job);

// The progress steps of the readers.
void BeginSampleReading(TSampleLoadJob& job);
void ReportSampleProgress(TSampleLoadJob& job, int64_t framesRead, int64_t blockSize);
void FinishSampleReading(TSampleLoadJob& job, int64_t totalFrames, int64_t blockSize);
void ReportSampleReadingCanceled(TSampleLoadJob& job);
