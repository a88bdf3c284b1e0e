#pragma once
// Runs one of the command-line programs from build/bin and collects what it printed.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vorla::testing {

struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadTextFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Single-quotes a word for the shell.
inline std::string ShellQuote(const std::string& word) {
  std::string q = "'";
  for (const char c : word) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// tool is a program name in the build's bin folder; stderr goes to a file in scratch.
inline ToolResult RunTool(const std::string& tool, const std::vector<std::string>& args,
                          const std::filesystem::path& scratch) {
  std::string command = ShellQuote(std::string(VORLA_BIN_DIR) + "/" + tool);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  const std::filesystem::path errFile = scratch / "stderr.txt";
  command += " 2>" + ShellQuote(errFile.string());
  ToolResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadTextFile(errFile);
  return r;
}

}  // namespace vorla::testing
