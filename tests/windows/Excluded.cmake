# The tests the Windows build leaves out: each is about POSIX rather than the
# library. docs/windows.md gives the same list with the reasons; keep both in
# step.

# Source files not built for Windows (relative to tests/).
set(QZ_WINDOWS_EXCLUDED_FILES
  tool/ToolInterruptTest.cpp   # sends SIGINT to the tool
)

# Tests filtered out of each executable (gtest patterns).
set(QZ_WINDOWS_EXCLUDED_manager
  Sorting.TextFollowsStrcollUnderRealCollationRules  # a glibc GBK locale built by localedef
)
set(QZ_WINDOWS_EXCLUDED_tool
  ToolCli.AFullStandardOutputIsAFailure  # /dev/full
)
