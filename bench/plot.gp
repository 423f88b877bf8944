# Time against n, log-log: the library against its anchor measured back to
# back, with base and with play-kind songs; appending n songs one at a time.
# Called by scripts/bench-plot with: gnuplot -e "dir='DATA_DIR'; out='OUT.png'" plot.gp
set terminal pngcairo size 2000,1000 font ",10"
set output out
set termoption noenhanced
set logscale xy
set xlabel "songs in the list (n)"
set ylabel "time of one run (ms)"
set key top left
set grid
set format x "%.0f"
set style line 1 lc rgb "#1f77b4" lw 2 pt 7
set style line 2 lc rgb "#d62728" lw 2 pt 5
set style line 3 lc rgb "#1f77b4" lw 2 pt 6 dt 2
set style line 4 lc rgb "#d62728" lw 2 pt 4 dt 2
pair(f) = sprintf("plot '%s/%s-base-lib.dat' with linespoints ls 1 title 'library, base songs', '%s/%s-base-anchor.dat' with linespoints ls 2 title 'anchor, base songs', '%s/%s-play-lib.dat' with linespoints ls 3 title 'library, play-kind songs', '%s/%s-play-anchor.dat' with linespoints ls 4 title 'anchor, play-kind songs'", dir, f, dir, f, dir, f, dir, f)
set multiplot layout 2,4
set title "load: RealLoadSongInfo / pugixml parse + copy every field"
eval pair("Pair_Load")
set title "save: SaveToFile / pugixml save of a ready document + parse + fsync"
eval pair("Pair_Save")
set title "sort by name: SortSongInfos / std::sort of the gathered keys"
eval pair("Pair_SortName")
set title "sort by add time: SortSongInfos / std::sort of the gathered keys"
eval pair("Pair_SortAddTime")
set title "pinyin search (zhang): SelectBySearch / strstr over lowered, initials, pinyin"
eval pair("Pair_SearchPinyin")
set title "plain search (love): SelectBySearch / strstr over the three fields"
eval pair("Pair_SearchPlain")
set title "sort by artist: SortSongInfos / std::sort of the gathered keys"
eval pair("Pair_SortArtist")
set title "append n songs"
set xrange [700:150000]
plot dir."/Append_OneByOne.dat" with linespoints lw 2 title "AddSongInfo(list, song, -1) x n", \
     dir."/Append_Block.dat" with linespoints lw 2 title "AddSongInfo(list, songs, -1)", \
     dir."/Append_BareVector.dat" with linespoints lw 2 title "vector push_back x n"
unset multiplot
