-- Run by ardour7-lua (Ardour's luasession) for ardour_session.py, on the dummy audio backend.
--
--   session.lua create DIR NAME RATE TYPE ID [LABEL=VALUE]...
--     a new session with one stereo track "clip" and the plug-in (TYPE: LV2 or VST3, ID:
--     its URI or unique id) first on it, its parameters set by label, region fades off
--     (the clip must play unchanged); saved.
--   session.lua reopen DIR NAME
--     loads the session and saves it again, as a user who opens and saves a project.
--   session.lua export DIR NAME FOLDER PRESET
--     loads the session and exports its range from the master bus into FOLDER with the
--     export preset PRESET (its id); prints "exported" when done.
--
-- create and reopen print what Ardour holds, one fact a line, for the harness to read:
--   superclock N         Ardour's time unit per second (positions in the session file)
--   plugin NAME          the plug-in on the track
--   param LABEL=VALUE    each of its control inputs, as Ardour reads them back
--   latency N            the plug-in's latency in samples, as Ardour knows it
-- and "error TEXT" before a non-zero exit when something is missing.

local function fail(text)
  print("error " .. text)
  os.exit(1)
end

local command, dir, name = arg[1], arg[2], arg[3]
if not (command and dir and name) then fail("usage: create|reopen DIR NAME ...") end

-- The dummy backend needs no sound card; the session starts it.
if AudioEngine:set_backend("None (Dummy)", "", ""):isnil() then
  fail("no dummy audio backend")
end

-- The plug-in on the track, its controls by label (Ardour numbers controls apart from
-- ports: the n-th control input is port nth_parameter(n)).
local function the_plugin(session)
  local track = session:route_by_name("clip")
  if track:isnil() then fail("no track named clip") end
  local proc = track:nth_plugin(0)
  if proc:isnil() then fail("no plug-in on the track") end
  return proc
end

local function controls(proc)
  local plugin = proc:to_insert():plugin(0)
  local list = {}
  for n = 0, plugin:parameter_count() - 1 do
    -- a reference argument comes back in a table of all the arguments
    local port, args = plugin:nth_parameter(n, false)
    if args[2] and plugin:parameter_is_control(port) and plugin:parameter_is_input(port) then
      list[#list + 1] = { index = n, label = plugin:parameter_label(port) }
    end
  end
  return plugin, list
end

local function report(proc)
  print("superclock " .. Temporal.superclock_ticks_per_second())
  local plugin, list = controls(proc)
  print("plugin " .. plugin:name())
  for _, c in ipairs(list) do
    local value = ARDOUR.LuaAPI.get_processor_param(proc, c.index)
    print(string.format("param %s=%.9g", c.label, value))
  end
  print("latency " .. proc:signal_latency())
end

local function save(session)
  -- snapshot name "" = the session's own; no template, not a pending save, keep the file
  if session:save_state("", false, false, false, false, false) ~= 0 then
    fail("Ardour did not save the session")
  end
end

local session
if command == "create" then
  local rate, ptype, id = tonumber(arg[4]), arg[5], arg[6]
  session = create_session(dir, name, rate)
  if not session then fail("Ardour did not create the session in " .. dir) end
  session:cfg():set_use_region_fades(false)
  local tracks = session:new_audio_track(2, 2, nil, 1, "clip",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  if tracks:size() ~= 1 then fail("Ardour did not add the track") end
  local proc = ARDOUR.LuaAPI.new_plugin(session, id, ARDOUR.PluginType[ptype], "")
  if proc:isnil() then fail("Ardour has no " .. ptype .. " plug-in " .. id) end
  if tracks:front():add_processor_by_index(proc, 0, nil, true) ~= 0 then
    fail("Ardour did not put the plug-in on the track")
  end
  local _, list = controls(proc)
  for i = 7, #arg do
    local label, value = arg[i]:match("^(.-)=(.*)$")
    local found = false
    for _, c in ipairs(list) do
      if c.label == label then
        found = ARDOUR.LuaAPI.set_processor_param(proc, c.index, tonumber(value))
      end
    end
    if not found then fail("cannot set " .. arg[i]) end
  end
  -- A VST3 processor takes parameter changes in its process calls, and its saved state is the
  -- processor's: let the engine run a few cycles before the save, as it does for a user.
  if not ARDOUR.LuaAPI.wait_for_process_callback(4, 5000) then
    fail("the audio engine does not run")
  end
  save(session)
  report(proc)
elseif command == "reopen" then
  session = load_session(dir, name)
  if not session then fail("Ardour did not load the session " .. name .. " in " .. dir) end
  save(session)
  report(the_plugin(session))
elseif command == "export" then
  session = load_session(dir, name)
  if not session then fail("Ardour did not load the session " .. name .. " in " .. dir) end
  -- The export aligns the output by the latencies Ardour has found by then: let the engine
  -- run a few cycles after loading first, as a user's export never starts sooner.
  if not ARDOUR.LuaAPI.wait_for_process_callback(4, 5000) then
    fail("the audio engine does not run")
  end
  local export = session:simple_export()
  export:set_folder(arg[4])
  if not export:set_preset(arg[5]) then fail("Ardour has no export preset " .. arg[5]) end
  if not export:run_export() then fail("the export failed") end
  -- run_export returns when the last block is written; the engine thread still takes down
  -- the export's graph: let it finish, then stop the engine and leave at once, without
  -- taking down the exporter (where Ardour 7.3 most often trips over its own memory) or
  -- the session (nothing to save).
  if not ARDOUR.LuaAPI.wait_for_process_callback(4, 5000) then
    fail("the audio engine does not run")
  end
  AudioEngine:stop(false)
  print("exported")
  io.stdout:flush()
  os.exit(0)
else
  fail("unknown command " .. command)
end
close_session()
