/* An ALSA sequencer that is always there and never has anything to say, preloaded into
 * Qtractor: the test machines have no /dev/snd/seq, and without a sequencer Qtractor refuses
 * to start its engine, audio included.
 *
 * Only the calls that take the sequencer handle are replaced. The info records (client, port,
 * queue, subscription) are plain memory that the real libasound allocates, reads and writes;
 * its accessors keep working on them. */
#include <errno.h>
#include <poll.h>
#include <stddef.h>
#include <stdlib.h>
#include <unistd.h>

#define STUB __attribute__((visibility("default")))

typedef struct StubSeq {
  int pipe[2]; /* the read end is what Qtractor's MIDI thread polls: it never becomes readable */
  int nextPort;
} StubSeq;

enum { kClientId = 128 };

STUB int snd_seq_open(void** handle, const char* name, int streams, int mode) {
  (void)name, (void)streams, (void)mode;
  StubSeq* seq = calloc(1, sizeof *seq);
  if (seq == NULL) return -ENOMEM;
  if (pipe(seq->pipe) != 0) {
    free(seq);
    return -errno;
  }
  *handle = seq;
  return 0;
}

STUB int snd_seq_close(void* handle) {
  StubSeq* seq = handle;
  close(seq->pipe[0]);
  close(seq->pipe[1]);
  free(seq);
  return 0;
}

STUB int snd_seq_client_id(void* handle) { (void)handle; return kClientId; }
STUB int snd_seq_set_client_name(void* handle, const char* name) {
  (void)handle, (void)name;
  return 0;
}

STUB int snd_seq_create_simple_port(void* handle, const char* name, unsigned caps, unsigned type) {
  (void)name, (void)caps, (void)type;
  return ((StubSeq*)handle)->nextPort++;
}
STUB int snd_seq_delete_simple_port(void* handle, int port) { (void)handle, (void)port; return 0; }

STUB int snd_seq_poll_descriptors_count(void* handle, short events) {
  (void)handle, (void)events;
  return 1;
}
STUB int snd_seq_poll_descriptors(void* handle, struct pollfd* fds, unsigned space, short events) {
  if (space < 1) return 0;
  fds[0].fd = ((StubSeq*)handle)->pipe[0];
  fds[0].events = events;
  fds[0].revents = 0;
  return 1;
}

STUB int snd_seq_event_input(void* handle, void** event) {
  (void)handle;
  *event = NULL;
  return -EAGAIN;
}
STUB int snd_seq_event_input_pending(void* handle, int fetch) {
  (void)handle, (void)fetch;
  return 0;
}
/* Output goes nowhere: report it as sent. */
STUB int snd_seq_event_output(void* handle, void* event) {
  (void)handle, (void)event;
  return 0;
}
STUB int snd_seq_event_output_direct(void* handle, void* event) {
  (void)handle, (void)event;
  return 0;
}
STUB int snd_seq_drain_output(void* handle) { (void)handle; return 0; }
STUB int snd_seq_drop_output(void* handle) { (void)handle; return 0; }
STUB int snd_seq_drop_input(void* handle) { (void)handle; return 0; }
STUB int snd_seq_remove_events(void* handle, void* what) { (void)handle, (void)what; return 0; }

/* One queue, which does nothing; its status and tempo stay as the caller zeroed them. */
STUB int snd_seq_alloc_queue(void* handle) { (void)handle; return 0; }
STUB int snd_seq_free_queue(void* handle, int queue) { (void)handle, (void)queue; return 0; }
STUB int snd_seq_control_queue(void* handle, int queue, int type, int value, void* event) {
  (void)handle, (void)queue, (void)type, (void)value, (void)event;
  return 0;
}
STUB int snd_seq_get_queue_status(void* handle, int queue, void* status) {
  (void)handle, (void)queue, (void)status;
  return 0;
}
STUB int snd_seq_get_queue_tempo(void* handle, int queue, void* tempo) {
  (void)handle, (void)queue, (void)tempo;
  return 0;
}
STUB int snd_seq_set_queue_tempo(void* handle, int queue, void* tempo) {
  (void)handle, (void)queue, (void)tempo;
  return 0;
}
STUB int snd_seq_set_queue_timer(void* handle, int queue, void* timer) {
  (void)handle, (void)queue, (void)timer;
  return 0;
}

/* Its own ports read back as they were written; nobody else is on the sequencer. */
STUB int snd_seq_get_port_info(void* handle, int port, void* info) {
  (void)handle, (void)port, (void)info;
  return 0;
}
STUB int snd_seq_set_port_info(void* handle, int port, void* info) {
  (void)handle, (void)port, (void)info;
  return 0;
}
STUB int snd_seq_get_any_client_info(void* handle, int client, void* info) {
  (void)handle, (void)client, (void)info;
  return -ENOENT;
}
STUB int snd_seq_get_any_port_info(void* handle, int client, int port, void* info) {
  (void)handle, (void)client, (void)port, (void)info;
  return -ENOENT;
}
STUB int snd_seq_query_next_client(void* handle, void* info) {
  (void)handle, (void)info;
  return -ENOENT;
}
STUB int snd_seq_query_next_port(void* handle, void* info) {
  (void)handle, (void)info;
  return -ENOENT;
}
STUB int snd_seq_query_port_subscribers(void* handle, void* query) {
  (void)handle, (void)query;
  return -ENOENT;
}
STUB int snd_seq_subscribe_port(void* handle, void* sub) {
  (void)handle, (void)sub;
  return -ENOENT;
}
STUB int snd_seq_unsubscribe_port(void* handle, void* sub) {
  (void)handle, (void)sub;
  return -ENOENT;
}
