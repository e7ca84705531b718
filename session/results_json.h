// The results file: one JSON document for the whole deck, written as a
// stream from what the results collector (core/results.h) recorded during
// the run, with no document tree. Its layout is described by
// doc/results.schema.json.
//
// Texts of the report (title, option listing, warnings, messages) are its
// code page 437 characters in UTF-8; names are taken as the labels file has
// them (UTF-8).
//
// Numbers: every single-precision value of the listings is written in the
// shortest decimal form that reads back as the same float (0.1f as 0.1, not
// 0.10000000149011612); a reader that rounds the number to float gets the
// program's value bit for bit. Missing cells are absent; a value that is not
// finite (never expected) is written as null.
//
// Names: `--labels FILE` gives one name a line, first the stimuli in the
// order of the configuration listing (for rectangular data the column
// stimuli, then the row stimuli), then optionally a line "--" and the
// subjects (matrices). Blank lines at the end are ignored; fewer names than
// stimuli or subjects leave the rest unnamed; more are ignored. The names go
// to the document only, never to the report.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/results.h"

namespace korvex {

// Reads a labels file. On failure returns false with a one-line reason
// (naming the file, and the line where the fault is).
// The file must be a regular file of UTF-8 text lines (no control
// characters but the tab) of at most 64 KiB each. subjectsLine, when given,
// receives the line of the "--" before the subjects (0: none).
bool readNames(const std::string& path, Names& names, std::string& error, int* subjectsLine = nullptr);

// Why the names read from `path` do not fit a problem of `stimuli` stimuli
// and `subjects` matrices, naming the file and the line where they stop
// fitting (subjectsLine as readNames gave it); "" when they fit: exactly as
// many stimulus names, and exactly as many subject names when the file
// gives them.
std::string namesMismatch(const Names& names, const std::string& path, int subjectsLine, int stimuli, int subjects);

// Runs piece(0) ... piece(count - 1), at once where it can, and returns
// when every one has ended.
using RunPieces = std::function<void(int count, const std::function<void(int)>& piece)>;

// The document of the collected results as text: objects one member a
// line; every array of plain values (a row of a table, each per-cell array
// of "cells" and "fit_cells") on one line. `deck` names the input deck;
// `cells` chooses the per-cell arrays (ResultsCells); `threads` how many
// threads may format them (0: the machine's cores; at most 8 are used):
// the text is the same for any number.
std::string resultsText(const std::vector<ProblemResults>& problems, const Names& names, const std::string& deck,
                        int status, ResultsCells cells = ResultsCells::All, int threads = 0);

// Room the writer formats the per-cell arrays into, kept by the caller from
// one document to the next: freed with the caller, which may be once the
// threads that wrote into it have ended (freeing memory that other threads
// have used interrupts each of them).
struct ResultsRooms {
  std::unique_ptr<char[]> room;
  size_t bytes = 0;
};

// Writes the document (as resultsText) to `path` as it is composed, through
// a new temporary file beside it (a name no existing file has), synced and
// renamed over the target when complete, so an existing file is either
// replaced whole or kept, and keeps its mode; the text never stands whole in
// memory. A symbolic link is written through: the temporary file goes
// beside the file it names, which is replaced; the link stays. A target
// that is not a regular file (a device, a FIFO) is written directly, never
// renamed over; "-" is standard output. Returns false with a reason when it
// cannot be written.
// `pieces`, when given, runs the jobs that format and write the blocks of
// the per-cell arrays (in a run's own threads, say; at once or one after
// another, in any order); else they get threads of their own.
// `rooms`, when given, is the room to format into; else the writer's own.
bool writeResultsFile(const std::string& path, const std::vector<ProblemResults>& problems, const Names& names,
                      const std::string& deck, int status, ResultsCells cells, int threads, std::string& error,
                      const RunPieces& pieces = {}, ResultsRooms* rooms = nullptr);

// A float in its shortest round-trip decimal form, as a JSON number.
nlohmann::ordered_json realNumber(float x);

// Appends the text of realNumber(x) (as the JSON library writes it).
void appendReal(std::string& out, float x);

}  // namespace korvex
