/* A base update without a version tag. */
create table T_UP_100 (I integer);
