call run_pelorus_cluster.bat
call run_corvex.bat
