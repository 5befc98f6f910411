-- Drives Ardour headless (ardour7-lua, its "None (Dummy)" backend) with the
-- built plug-in, in two phases run as separate processes:
--   create: a session with a mono and a stereo track, each with Strict I/O
--           on and off; noise from the backend is recorded on every track, the
--           plug-in inserted first on each, every bounce through it compared
--           sample word for sample word with the recording, A4 set to 432
--           through Ardour's own control, and the session saved
--   reopen: the saved session loaded again: the same bounces, Ardour's A4
--           control, and a new snapshot for the caller to read the plug-in's
--           own state from
-- Environment: ORV_FORMAT (VST3 or LV2), ORV_PHASE, ORV_SESSION (folder),
-- ORV_URI (the plug-in's LV2 URI).
-- Prints "ok: ..." per check and ends with "N passed, M failed".

local format = assert(os.getenv("ORV_FORMAT"))
local phase = assert(os.getenv("ORV_PHASE"))
local folder = assert(os.getenv("ORV_SESSION"))
local uri = assert(os.getenv("ORV_URI"))

local passed, failed = 0, 0
local function check(ok, what)
	if ok then
		passed = passed + 1
		print("ok: " .. what)
	else
		failed = failed + 1
		print("FAILED: " .. what)
	end
end

local function finish()
	print(string.format("%d passed, %d failed", passed, failed))
	close_session()
	quit()
end

-- Four tracks: name, channels, Strict I/O.
local layouts = {
	{ "mono strict", 1, true },
	{ "mono", 1, false },
	{ "stereo strict", 2, true },
	{ "stereo", 2, false },
}

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "no dummy backend")
-- Every input port of this device plays its own white noise.
backend:set_device_name("Uniform White Noise")

local session
if phase == "create" then
	session = create_session(folder, "orvintal", 48000)
else
	session = load_session(folder, "orvintal")
end
assert(session, "no session")

-- Waits until done() holds, looking every 10 ms, for a minute at most (a
-- busy machine runs the backend's cycles late); returns done().
local function waitUntil(done)
	for _ = 1, 6000 do
		if done() then
			return true
		end
		ARDOUR.LuaAPI.usleep(10000)
	end
	return done()
end

-- Waits until the engine has run samples more of its cycles: counted, so
-- that what the process thread hands on happens however late they come.
local function runCycles(samples)
	local from = AudioEngine:processed_samples()
	check(waitUntil(function() return AudioEngine:processed_samples() - from >= samples end),
	      string.format("the engine ran %d samples", samples))
end

local function tracks()
	local list = {}
	for _, l in ipairs(layouts) do
		local route = session:route_by_name(l[1])
		if not route:isnil() then
			table.insert(list, { layout = l, track = route:to_track() })
		end
	end
	return list
end

local function onlyRegion(track)
	local region
	for r in track:playlist():region_list():iter() do region = r:to_audioregion() end
	return region
end

-- The plug-in is the first processor: its insert, and A4's host control.
local function insertOf(track)
	return track:nth_plugin(0):to_insert()
end

local function a4Control(insert)
	local automatable = insert:to_automatable()
	for parameter in automatable:all_automatable_params():iter() do
		local control = automatable:automation_control(parameter, false)
		local name = control:name()
		if name == "A4 (Hz)" or name:find(uri .. ":a4", 1, true) then
			return control
		end
	end
end

-- Ardour keeps VST3 parameters normalised, LV2 properties in hertz.
local function hostValueFor(hz)
	if format == "VST3" then return (hz - 415) / 51 end
	return hz
end

-- Renders the region's span through the plug-in (and nothing after it) and
-- compares every sample word with the recording.
local function checkBounce(entry, when)
	local name, inChannels = entry.layout[1], entry.layout[2]
	local track = entry.track
	local region = onlyRegion(track)
	local length = region:length():samples()
	local start = region:position():samples()
	local bounced = track:bounce_range(start, start + length, ARDOUR.InterThreadInfo(),
	                                   track:nth_plugin(0), true, "bounce", false)
	check(not bounced:isnil(), name .. ": bounced " .. when)
	if bounced:isnil() then return end

	local source = region:to_readable()
	local result = bounced:to_audioregion():to_readable()
	local outChannels = result:n_channels()
	check(outChannels == insertOf(track):output_streams():n_audio(),
	      name .. ": the bounce has the plug-in's " .. outChannels .. " output channel(s) " .. when)

	local a = ARDOUR.DSP.DspShm(length)
	local b = ARDOUR.DSP.DspShm(length)
	for channel = 0, outChannels - 1 do
		-- A mono track that Ardour widened feeds its one channel to both.
		source:read(a:to_float(0), 0, length, math.min(channel, inChannels - 1))
		result:read(b:to_float(0), 0, length, channel)
		local x, y = a:to_float(0):array(), b:to_float(0):array()
		local differing, silent = 0, 0
		for i = 1, length do
			if x[i] ~= y[i] then differing = differing + 1 end
			if y[i] == 0 then silent = silent + 1 end
		end
		check(differing == 0 and silent < length,
		      string.format("%s: channel %d of %d samples bit for bit %s (%d differ, %d silent)",
		                    name, channel, length, when, differing, silent))
	end
end

if phase == "create" then
	local created = {}
	for _, l in ipairs(layouts) do
		-- Outputs follow the master bus (stereo), as Ardour's Add Track dialog does.
		local track = session:new_audio_track(l[2], 2, nil, 1, l[1], ARDOUR.PresentationInfo.max_order,
		                                      ARDOUR.TrackMode.Normal, true):front()
		track:set_strict_io(l[3])
		track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	end

	-- A second of the backend's noise on every track, counted in the
	-- transport's samples.
	session:maybe_enable_record(false)
	session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	check(waitUntil(function() return session:transport_sample() >= 48000 end), "the transport rolled a second")
	session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	check(waitUntil(function()
		if not session:transport_stopped() then
			return false
		end
		for _, entry in ipairs(tracks()) do
			if onlyRegion(entry.track) == nil then
				return false
			end
		end
		return true
	end), "the transport stopped and every track holds its recording")
	session:disable_record(false, false)

	for _, entry in ipairs(tracks()) do
		local track, name = entry.track, entry.layout[1]
		track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
		local region = onlyRegion(track)
		check(region ~= nil and region:length():samples() > 24000, name .. ": recorded")
		-- Fades would change the first and last samples of the playlist.
		region:set_fade_in_active(false)
		region:set_fade_out_active(false)

		local plugin
		if format == "VST3" then
			plugin = ARDOUR.LuaAPI.new_plugin(session, "ORVINTAL", ARDOUR.PluginType.VST3, "")
		else
			plugin = ARDOUR.LuaAPI.new_plugin(session, uri, ARDOUR.PluginType.LV2, "")
		end
		check(not plugin:isnil(), name .. ": the " .. format .. " plug-in is found")
		check(track:add_processor_by_index(plugin, 0, nil, true) == 0, name .. ": inserted")
	end
	runCycles(9600)

	for _, entry in ipairs(tracks()) do
		local name, channels, strict = entry.layout[1], entry.layout[2], entry.layout[3]
		local insert = insertOf(entry.track)
		local ins, outs = insert:input_streams():n_audio(), insert:output_streams():n_audio()
		if strict then
			check(ins == channels and outs == channels,
			      string.format("%s: the track stays %d channel(s) through the plug-in (%d in, %d out)", name, channels, ins, outs))
		end
		checkBounce(entry, "after inserting")

		local control = a4Control(insert)
		check(control ~= nil, name .. ": Ardour shows A4")
		control:set_value(hostValueFor(432), PBD.GroupControlDisposition.NoGroup)
		check(math.abs(control:get_value() - hostValueFor(432)) < 1e-6, name .. ": A4 set to 432 through Ardour")
	end
	runCycles(14400) -- the audio thread hands the change to the plug-in
	session:save_state("", false, false, false, false, false)
	finish()
else
	runCycles(14400)
	for _, entry in ipairs(tracks()) do
		local name = entry.layout[1]
		checkBounce(entry, "after reopening")
		local control = a4Control(insertOf(entry.track))
		check(control ~= nil, name .. ": Ardour shows A4 after reopening")
		if format == "VST3" then
			check(math.abs(control:get_value() - hostValueFor(432)) < 1e-6,
			      name .. ": Ardour's A4 control reads 432 after reopening (" .. control:get_value() .. ")")
		else
			-- Ardour 7.3's control for an LV2 property
			-- (PluginInsert::PluginPropertyControl) reads back only what Ardour
			-- itself last wrote through it, and its state leaves the value out
			-- of the session; the plug-in's patch:Set reaches
			-- LV2Plugin::connect_and_run, which keeps it in the plug-in's
			-- property table and emits PropertyChanged, to which no control
			-- listens. The plug-in's own state holds 432 (checked after this).
			print("info: " .. name .. ": Ardour's A4 control reads " .. control:get_value() .. " after reopening")
		end
		-- Whether Ardour found the inline display, where its Lua bindings
		-- can tell (Ardour 7.3's bind no such call on plug-ins).
		local plugin = insertOf(entry.track):plugin(0)
		local bound, shown = pcall(function() return plugin:has_inline_display() end)
		if bound then
			check(shown == (format == "LV2"), name .. ": Ardour sees the inline display as an LV2 only")
		elseif entry.layout == layouts[1] then
			print("info: Ardour's Lua bindings cannot tell whether it found the inline display")
		end
	end
	check(#tracks() == #layouts, "every track is back")
	-- A snapshot of the reopened session holds the plug-in's own state.
	session:save_state("reopened", false, false, false, false, false)
	finish()
end
