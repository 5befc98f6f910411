# Sources of the REAPER embedded view, the VST3 client extensions that offer
# it, and the declarations of REAPER's interfaces.
target_sources(Orvintal PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ReaperEmbed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReaperInterfaces.cpp)
