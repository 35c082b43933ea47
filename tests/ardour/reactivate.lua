-- Run by ardour7-lua (Ardour's luasession) for reactivate_test.py, on the dummy audio backend
-- in real time.
--
--   reactivate.lua DIR NAME AT END
--     loads the session (track "clip" with the plug-in first on it), adds a stereo track
--     "rec" that records the clip track's output, rolls from the start with recording on,
--     deactivates and re-activates the plug-in once the transport has passed sample AT,
--     stops past sample END and saves.
--
-- Prints, one fact a line:
--   before N   the transport's sample just before the plug-in was deactivated
--   after N    ... and just after it was activated again
--   cycle N    the engine's block size
-- and "error TEXT" before a non-zero exit when something is missing.

local function fail(text)
  print("error " .. text)
  os.exit(1)
end

local dir, name, at, stop_at = arg[1], arg[2], tonumber(arg[3]), tonumber(arg[4])
if not (dir and name and at and stop_at) then fail("usage: DIR NAME AT END") end
if AudioEngine:set_backend("None (Dummy)", "", ""):isnil() then
  fail("no dummy audio backend")
end

local session = load_session(dir, name)
if not session then fail("Ardour did not load the session " .. name .. " in " .. dir) end
local clip = session:route_by_name("clip")
if clip:isnil() then fail("no track named clip") end
local proc = clip:nth_plugin(0)
if proc:isnil() then fail("no plug-in on the track") end

local tracks = session:new_audio_track(2, 2, nil, 1, "rec",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
if tracks:size() ~= 1 then fail("Ardour did not add the recording track") end
local rec = tracks:front():to_track()
for c = 0, 1 do
  local input = rec:input():audio(c)
  input:disconnect_all()
  if input:connect(clip:output():audio(c):name()) ~= 0 then
    fail("cannot connect the recording track's input " .. c)
  end
end
rec:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)

-- Polls a condition every millisecond, for at most `ms` milliseconds.
local function wait_until(ms, cond)
  for _ = 1, ms do
    if cond() then return true end
    ARDOUR.LuaAPI.usleep(1000)
  end
  return cond()
end

if not ARDOUR.LuaAPI.wait_for_process_callback(4, 5000) then fail("the audio engine does not run") end
session:goto_start(false)
session:maybe_enable_record(false)
session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
if not wait_until(20000, function() return session:transport_sample() >= at end) then
  fail("the transport did not reach sample " .. at)
end
print("before " .. session:transport_sample())
-- Ardour hands a processor's new state to the plug-in in its next process cycle: the
-- plug-in is deactivated only if a cycle runs before it is activated again.
proc:deactivate()
if not ARDOUR.LuaAPI.wait_for_process_callback(2, 5000) then fail("the engine stopped") end
proc:activate()
print("after " .. session:transport_sample())
print("cycle " .. session:get_block_size())
if not wait_until(20000, function() return session:transport_sample() >= stop_at end) then
  fail("the transport did not reach sample " .. stop_at)
end
session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
if not wait_until(20000, function() return not session:transport_rolling() end) then
  fail("the transport did not stop")
end
if session:save_state("", false, false, false, false, false) ~= 0 then
  fail("Ardour did not save the session")
end
close_session()
