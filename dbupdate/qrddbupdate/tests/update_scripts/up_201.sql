/* [version: 3.7.1] */
/* [comment:numbered later, older branch] */
create table T_UP_201 (I integer);
