#pragma once
// Parameter traffic through CLAP event lists: host value events in, editor edits out.

#include "framework/clap/clap.h"
#include "framework/param.h"
#include "framework/param_queues.h"

namespace tovik {

// Applies every core parameter value event of `in`, in list order, to `params` and queues
// each applied value for the editor. Events of other spaces or kinds, unknown ids, events
// shorter than their type and non-finite values are skipped. Never allocates.
void applyInputEvents(const clap_input_events_t* in, Param* params, int paramCount,
                      ParamChangeQueue& toEditor);

// Sends every queued editor edit, oldest first, as an output event at time 0. Without a
// usable output list the edits are dropped, so the queue does not stay full.
void drainEditorEdits(EditorEditQueue& edits, const clap_output_events_t* out);

}  // namespace tovik
