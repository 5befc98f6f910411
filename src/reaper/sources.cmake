# Sources of the REAPER embedded view and its interface declarations; the view
# is not built yet, so the plug-in offers no VST3 client extensions.
