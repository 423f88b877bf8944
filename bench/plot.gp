# Time against n for loading, saving and appending, library against anchor.
# Called by scripts/bench-plot with: gnuplot -e "dir='DATA_DIR'; out='OUT.png'" plot.gp
set terminal pngcairo size 1500,480 font ",10"
set output out
set termoption noenhanced
set xrange [700:150000]
set logscale xy
set xlabel "songs in the list (n)"
set ylabel "time (ms)"
set key top left
set grid
set format x "%.0f"
set xtics (1000, 10000, 100000)
set multiplot layout 1,3
set title "1. load a song file"
plot dir."/Load_Library.dat" with linespoints lw 2 title "RealLoadSongInfo", \
     dir."/Load_BarePugixml.dat" with linespoints lw 2 title "bare pugixml: parse + read attributes"
set title "2. save a song file"
plot dir."/Save_Library.dat" with linespoints lw 2 title "SaveToFile", \
     dir."/Save_BarePugixml.dat" with linespoints lw 2 title "bare pugixml: build + save + parse + fsync"
set title "7. append n songs"
plot dir."/Append_OneByOne.dat" with linespoints lw 2 title "AddSongInfo(list, song, -1) x n", \
     dir."/Append_Block.dat" with linespoints lw 2 title "AddSongInfo(list, songs, -1)", \
     dir."/Append_BareVector.dat" with linespoints lw 2 title "vector push_back x n"
unset multiplot
