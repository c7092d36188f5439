// The SAX reading shared by the Tressel and Ferlan task-file readers.
//
// A task file is read with libxml2's push parser in chunks of up to 1024
// bytes, the first chunk shorter than that terminating the parse; the three
// handlers given here (SAX1 element callbacks and character data) are the
// only callbacks of the parser. TaskReader_parse_file runs the whole read with
// the messages both readers print.
#pragma once

#include "checker/core/cinit/EnvFwd.h"

#include <libxml/parser.h>

#include <memory>
#include <string>

class StreamMgr;

// Parses `file` with the handlers, printing "Error: XML File \"%s\" does not
// exist\n", "Error: %s at line %u\n" (the parser's last error) and "Warning:
// could not close XML File \"%s\"\n" on the error stream. 0 when the document
// parsed; 1 when the file could not be read or is not well-formed. Whether a
// handler reported an error is up to the caller's user data.
int TaskReader_parse_file(StreamMgr *streams, const char *file, void *user_data,
                          startElementSAXFunc start, endElementSAXFunc end,
                          charactersSAXFunc characters);

// The one loaded task of a kind and the name of its file.
template <class Task> struct LoadedTask {
  std::unique_ptr<Task> task;
  std::string file;
};

// The file named by the string option, or null after "Warning: %s task file
// not set\n" (kind_name: "TRESSEL", "FERLAN").
const char *TaskReader_task_file(PellumEnv *env, const char *option, const char *kind_name);
StreamMgr *TaskReader_streams(PellumEnv *env);

// Loads the task file named by the option into loaded: 0 when it is loaded
// (or already was under that name); 1 otherwise, keeping no task. free_task
// frees the loaded one (0 on success); parse(task, streams, file) reads a
// new task (0 on success).
template <class Task, class Free, class Parse>
int TaskReader_load(PellumEnv *env, const char *option, const char *kind_name,
                    LoadedTask<Task> &loaded, Free free_task, Parse parse) {
  const char *file = TaskReader_task_file(env, option, kind_name);
  if (file == nullptr)
    return 1;
  if (loaded.task != nullptr) {
    if (loaded.file == file)
      return 0;
    if (free_task() != 0)
      return 1;
  }
  auto task = std::make_unique<Task>(env);
  if (parse(task.get(), TaskReader_streams(env), file) != 0)
    return 1;
  loaded.task = std::move(task);
  loaded.file = file;
  return 0;
}
